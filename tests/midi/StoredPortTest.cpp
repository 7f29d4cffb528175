// Which device a stored number and name stand for when the list has changed.
#include <gtest/gtest.h>

#include "midi/Midi.h"
#include "midi/StoredPort.h"

namespace {

using vmx::midi::kUnlistedDevice;
using vmx::midi::StoredPortDevice;

TEST(StoredPort, TheNameWinsOverTheNumberAndAMissingNameOpensNothingElse) {
  const std::vector<std::string> listed = {"USB MIDI 1", "", "Velmorax Loopback", "Velmorax Virtual Synth",
                                           "Velmorax Loopback"};
  struct Case {
    const char* name;
    WORD number;
    const char* stored;
    WORD expected;
  } cases[] = {
      {"no name: the number, listed or not", 1, "", 1},
      {"no name, number beyond the list", 57, "", 57},
      {"nothing chosen stays nothing", MIDI_DEVICE_NONE, "Velmorax Loopback", MIDI_DEVICE_NONE},
      {"the name moved", 1, "Velmorax Virtual Synth", 3},
      {"the name still at its number, another of that name earlier", 4, "Velmorax Loopback", 4},
      {"the name moved, two of that name: the first", 0, "Velmorax Loopback", 2},
      {"the name is gone", 0, "Gone", kUnlistedDevice},
  };
  for (const Case& c : cases) EXPECT_EQ(StoredPortDevice(c.number, c.stored, listed), c.expected) << c.name;
}

// The escaped form reads back to the name whatever it holds, and text that
// never was escaped (a hand-edited value) reads as it stands.
TEST(StoredPort, EscapedNamesReadBackAsTheyWere) {
  for (const char* name : {"two\nlines", "cr\r\nlf", "back\\slash\\n", "\\", "\n", "plain"}) {
    const std::string escaped = vmx::midi::EscapePortName(name);
    EXPECT_EQ(escaped.find_first_of("\r\n"), std::string::npos) << escaped;
    EXPECT_EQ(vmx::midi::UnescapePortName(escaped), name) << escaped;
  }
  EXPECT_EQ(vmx::midi::UnescapePortName("a\\x\\"), "a\\x\\");
}

}  // namespace
