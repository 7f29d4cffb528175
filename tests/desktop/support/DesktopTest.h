// A test fixture with a desktop and the program on it: skipped where no
// virtual X server or window manager can be started, and leaving a
// screenshot of the screen when it fails.
#pragma once

#include <gtest/gtest.h>

#include "res/ResourceIds.h"
#include "tests/desktop/support/Desktop.h"

namespace vmx::test {

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop.Ready()) GTEST_SKIP() << desktop.Why();
    ASSERT_TRUE(program.Start()) << "the panel never showed: " << program.Stop().err;
  }
  void TearDown() override {
    ScreenshotIfFailed(desktop);
    const Outcome o = program.Stop();
    if (HasFailure()) std::fprintf(stderr, "%s\n", desktop.State().c_str());
    if (HasFailure())
      std::fprintf(stderr, "the program (exit %d, signal %d) said on standard error:\n%s\n", o.exitCode, o.signal,
                   o.err.c_str());
  }

  // The active window once it is neither the panel nor a message box: the
  // dialog a command has just opened.
  std::optional<Window> WaitForDialog(milliseconds limit = milliseconds(10000)) const {
    std::optional<Window> found;
    WaitUntil([&] {
      const auto a = desktop.Active();
      if (!a || *a == program.Panel()) return false;
      const std::string t = desktop.Title(*a);
      if (t == DesktopProgram::kBox || t.empty()) return false;
      found = a;
      return true;
    }, limit);
    return found;
  }
  bool PanelActive(milliseconds limit = milliseconds(10000)) const {
    return WaitUntil([&] { return desktop.Active() == program.Panel(); }, limit);
  }

  Desktop desktop;
  DesktopProgram program{desktop};
};

}  // namespace vmx::test
