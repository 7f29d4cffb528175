// The window program's exit status as the shell sees it: 0 after every
// normal close, 1 without a display, with one line that says what to do.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cli/support/Program.h"

namespace {

using vmx::test::Sandbox;

class ExitStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ports set, so no first-start hint waits for a click.
    box.Write("velmorax.ini", "[MIDI device ID]\nOut=0\nIn=0\n");
    box.SetEnv("VELMORAX_MIDI_API", "none");
  }
  Sandbox box;
};

TEST_F(ExitStatus, ZeroAfterEveryNormalClose) {
  box.SetEnv("QT_QPA_PLATFORM", "offscreen");
  // 2 is the EXIT button's id.
  for (const char* actions : {"click:2", "esc", "close"}) {
    SCOPED_TRACE(actions);
    box.SetEnv("VMX_TEST_ACTIONS", actions);
    const auto o = box.Run({});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.signal, 0);
    // The settings were written on the way out.
    const auto ini = box.Read("velmorax.ini");
    EXPECT_NE(std::string(ini.begin(), ini.end()).find("[Window]"), std::string::npos);
  }
}

TEST_F(ExitStatus, OneWithoutADisplayAndALineThatPointsToTheTerminal) {
  struct Case {
    const char* what;
    std::optional<std::string> qpa, display;
  } cases[] = {
      {"nothing set", std::nullopt, std::nullopt},
      {"X11 asked for, no DISPLAY", "xcb", std::nullopt},
      {"a DISPLAY nobody serves", std::nullopt, ":93"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box.SetEnv("QT_QPA_PLATFORM", c.qpa);
    box.SetEnv("DISPLAY", c.display);
    box.SetEnv("WAYLAND_DISPLAY", std::nullopt);
    box.SetEnv("XDG_SESSION_TYPE", std::nullopt);
    const auto o = box.Run({});
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find("no display"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("velmorax --help"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("Reinstalling"), std::string::npos) << o.err;
  }
}

}  // namespace
