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
#include "tests/support/ListedMidi.h"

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
      {"an escaped name is followed", "[MIDI device ID]\nOut=0\nOutNameEscaped=Velmorax Virtual Synth\n", 1},
      {"an escaped name no longer listed opens nothing", "[MIDI device ID]\nOut=0\nOutNameEscaped=USB\\nMIDI\n",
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

// A client may name itself with escape sequences and line breaks: listed,
// they neither reach the terminal raw nor split a line, and the name as
// listed chooses the port.
TEST(Ports, NamesFromTheSystemAreListedEscapedAndTheListedFormChoosesThePort) {
  vmx::test::ListedMidi system({{"evil\x1b]0;owned\x07\x1b[2J"}, {"two\nlines"}}, {}, false);
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  vmx::cli::Io io;
  io.out = out;
  EXPECT_EQ(vmx::cli::RunPorts({}, io), 0);
  std::fclose(out);
  EXPECT_EQ(std::string(text, size), "out 0 evil\\x1b]0;owned\\x07\\x1b[2J\nout 1 two\\nlines\n");
  std::free(text);

  CMidi midi;
  WORD device = 12345;
  EXPECT_TRUE(vmx::cli::ResolvePort("two\\nlines", true, midi, io, device));
  EXPECT_EQ(device, 1);
}

}  // namespace
