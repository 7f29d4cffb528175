// The one rule for the pause and the pace of sending, as both front ends
// read it: a value for this run, the environment's pace, the settings file.
#include <gtest/gtest.h>

#include "midi/SendSettings.h"
#include "tests/support/ScratchDir.h"

namespace {

using vmx::BadSendSetting;
using vmx::ResolveSendSettings;
using vmx::SendOverrides;
using vmx::SendSettings;

TEST(SendSettings, AValueForTheRunThenTheEnvironmentsPaceThenTheFile) {
  vmx::test::ScratchDir dir;
  const std::string file = dir.Write("velmorax.ini", "[Window]\nPosX=1\n[Send]\nInterval=25\nRate=1000\n");
  const std::string none = dir.Path("missing.ini");
  struct Case {
    const char* what;
    std::string file;
    const char* env;  // VELMORAX_MIDI_RATE; null: unset
    SendOverrides overrides;
    SendSettings expected;
  } cases[] = {
      {"no file: no pause, the cable's pace", none, nullptr, {}, {0, 3125}},
      {"no settings file at all", "", nullptr, {}, {0, 3125}},
      {"the file's values", file, nullptr, {}, {25, 1000}},
      {"the environment's pace over the file's", file, "0", {}, {25, 0}},
      {"the run's values over both", file, "0", {0u, 31250u}, {0, 31250}},
      {"--rate 0: unpaced", file, nullptr, {std::nullopt, 0u}, {25, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<vmx::test::ScopedEnv> env;
    if (c.env) env.emplace("VELMORAX_MIDI_RATE", c.env);
    else env.emplace("VELMORAX_MIDI_RATE", nullptr);
    std::vector<BadSendSetting> bad;
    EXPECT_EQ(ResolveSendSettings(c.file, c.overrides, &bad), c.expected);
    EXPECT_TRUE(bad.empty());
  }
}

TEST(SendSettings, AFilesValueThatIsNoNumberInRangeIsListedAndNotUsed) {
  vmx::test::ScratchDir dir;
  vmx::test::ScopedEnv env("VELMORAX_MIDI_RATE", nullptr);
  struct Case {
    const char* text;
    SendSettings expected;
    std::vector<std::string> bad;  // keys
  } cases[] = {
      {"[Send]\nInterval=600000\nRate=4294967295\n", {600000, 4294967295u}, {}},
      {"[Send]\nInterval=600001\nRate=4294967296\n", {0, 3125}, {"Interval", "Rate"}},
      {"[Send]\nInterval=-1\nRate=fast\n", {0, 3125}, {"Interval", "Rate"}},
      {"[Send]\nInterval=1.5\nRate= 300\n", {0, 300}, {"Interval"}},  // blanks around a value are the file's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<BadSendSetting> bad;
    EXPECT_EQ(ResolveSendSettings(dir.Write("velmorax.ini", c.text), {}, &bad), c.expected);
    std::vector<std::string> keys;
    for (const auto& b : bad) keys.push_back(b.key);
    EXPECT_EQ(keys, c.bad);
  }
  EXPECT_EQ(vmx::ParseSendRate("0"), 0u);
  EXPECT_EQ(vmx::ParseSendRate(""), std::nullopt);
  EXPECT_EQ(vmx::ParseSendInterval("+5"), std::nullopt);
}

TEST(SendSettings, TheRateHoldsForOutputsOpenedWhileItIsSet) {
  vmx::test::ScopedEnv env("VELMORAX_MIDI_RATE", "0");
  EXPECT_EQ(vmx::midi::MidiRate(), 0u);
  {
    const vmx::ScopedSendRate pace({0, 20000});
    EXPECT_EQ(vmx::midi::MidiRate(), 20000u);
  }
  EXPECT_EQ(vmx::midi::MidiRate(), 0u) << "the environment's again";
}

}  // namespace
