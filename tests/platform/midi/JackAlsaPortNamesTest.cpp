// Device names of the system's ports (shared by the JACK and ALSA drivers):
// as the system gives them while they fit, shortened around "…" when not, and
// never two alike in a list.
#if defined(VMX_SYSTEM_MIDI)

#include <gtest/gtest.h>

#include <set>

#include "platform/Text.h"
#include "platform/midi/SystemDriverNames.h"

namespace {

using vmx::midi::NaturalLess;
using vmx::midi::PortLabel;
using vmx::midi::ShortenName;
using vmx::midi::ShortPortNames;

TEST(JackAlsaPortNames, ShortenKeepsStartAndEndWithinThirtyOneCharacters) {
  struct Row {
    std::string name, expected;
  };
  const Row rows[] = {
      {"system:midi_capture_1", "system:midi_capture_1"},
      {"abcdefghijklmnopqrstuvwxyz01234", "abcdefghijklmnopqrstuvwxyz01234"},  // 31: as it is
      {"a2j:Scarlett 2i4 USB [20] (capture): Scarlett 2i4 USB MIDI 1", "a2j:Scarlett 2i…2i4 USB MIDI 1"},
      {"FLUID Synth (4242):Synth input port (4242:0)", "FLUID Synth (42…t port (4242:0)"},
      {"シンセサイザー・モジュール一号機:エクスクルーシブ入力ポート番号一", "シンセサイザー・モジュール一号…クスクルーシブ入力ポート番号一"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string s = ShortenName(r.name);
    EXPECT_EQ(s, r.expected);
    EXPECT_LE(vmx::Utf8Length(s), 31u);
    EXPECT_TRUE(vmx::IsValidUtf8(s));
  }
}

TEST(JackAlsaPortNames, EqualNamesGetTheirPortsTagsAndNoTwoEntriesReadTheSame) {
  struct Case {
    const char* what;
    std::vector<PortLabel> ports;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"distinct names stay as they are",
       {{"UM-ONE MIDI 1", "20:0"}, {"Midi Through Port-0", "14:0"}},
       {"UM-ONE MIDI 1", "Midi Through Port-0"}},
      {"twin interfaces",
       {{"UM-ONE MIDI 1", "20:0"}, {"UM-ONE MIDI 1", "24:0"}},
       {"UM-ONE MIDI 1 [20:0]", "UM-ONE MIDI 1 [24:0]"}},
      {"long names that differ near the start: the cut moves towards the end",
       {{"a2j:Scarlett 2i4 USB [20] (capture): Scarlett 2i4 USB MIDI 1", "1"},
        {"a2j:Scarlett 2i4 USB [24] (capture): Scarlett 2i4 USB MIDI 1", "2"},
        {"a2j:Scarlett 2i4 USB [24] (capture): Scarlett 2i4 USB MIDI 2", "3"}},
       {"a2j:Scarlett 2i4 USB [20…MIDI 1", "a2j:Scarlett 2i4 USB [24…MIDI 1", "a2j:Scarlett 2i…2i4 USB MIDI 2"}},
      {"two ports of one client that differ past the middle: the cut moves towards the start",
       {{"Focusrite Scarlett 18i20 USB:MIDI Port 1 Playback Main Out", "1"},
        {"Focusrite Scarlett 18i20 USB:MIDI Port 2 Playback Main Out", "2"}},
       {"Focusrite S…1 Playback Main Out", "Focusrite S…2 Playback Main Out"}},
      {"long names that differ only deep in the middle",
       {{"a client name that is quite long:port 1 and a tail that is long too and longer", "1"},
        {"a client name that is quite long:port 2 and a tail that is long too and longer", "2"}},
       {"a client name…oo and longer [1]", "a client name…oo and longer [2]"}},
      {"a tag that meets a name of the same spelling",
       {{"Synth", "1"}, {"Synth", "2"}, {"Synth [1]", "3"}},
       {"Synth [1]", "Synth [2]", "Synth [1] [3]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> names = ShortPortNames(c.ports);
    EXPECT_EQ(names, c.expected);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    for (const auto& n : names) EXPECT_LE(vmx::Utf8Length(n), 31u) << n;
  }
}

TEST(JackAlsaPortNames, NaturalOrderReadsNumbersAsNumbers) {
  EXPECT_TRUE(NaturalLess("midi_capture_2", "midi_capture_10"));
  EXPECT_FALSE(NaturalLess("midi_capture_10", "midi_capture_2"));
  EXPECT_TRUE(NaturalLess("a2j", "system"));
  EXPECT_TRUE(NaturalLess("synth", "synth2"));
  EXPECT_FALSE(NaturalLess("same", "same"));
  EXPECT_NE(NaturalLess("x01", "x1"), NaturalLess("x1", "x01"));  // a strict order still
}

}  // namespace

#endif  // VMX_SYSTEM_MIDI
