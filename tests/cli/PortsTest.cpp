// The terminal's default ports: the settings file's numbers, following the
// stored names as the window program does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cli/Ports.h"
#include "midi/Midi.h"
#include "midi/StoredPort.h"
#include "platform/midi/MidiTesting.h"

namespace {

TEST(Ports, DefaultsComeFromTheSettingsAndFollowAStoredName) {
  vmx::midi::InstallSystemDriver(nullptr);  // the built-in devices: output 0 loopback, 1 synth
  const std::string ini =
      (std::filesystem::temp_directory_path() / ("vmx-cli-ports-" + std::to_string(::getpid()) + ".ini")).string();
  ::setenv("VELMORAX_INI", ini.c_str(), 1);
  struct Case {
    const char* name;
    const char* settings;
    WORD out;
  } cases[] = {
      {"nothing stored", "", MIDI_DEVICE_NONE},
      {"a number alone", "[MIDI device ID]\nOut=0\n", 0},
      {"the name wins", "[MIDI device ID]\nOut=0\nOutName=Velmorax Virtual Synth\n", 1},
      {"a name no longer listed opens nothing", "[MIDI device ID]\nOut=0\nOutName=USB MIDI 1\n",
       vmx::midi::kUnlistedDevice},
  };
  CMidi midi;
  for (const Case& c : cases) {
    std::ofstream(ini) << c.settings;
    WORD device = 12345;
    EXPECT_TRUE(vmx::cli::ResolvePort(std::nullopt, true, midi, vmx::cli::Io{}, device)) << c.name;
    EXPECT_EQ(device, c.out) << c.name;
  }
  ::unsetenv("VELMORAX_INI");
  std::filesystem::remove(ini);
}

}  // namespace
