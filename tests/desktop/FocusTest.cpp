// Where the keyboard's focus goes on a real desktop, whose window manager
// decides which window is active.
#include "tests/desktop/support/DesktopTest.h"

namespace vmx::test {
namespace {

using Focus = DesktopTest;

// RCV with a request that asks for a value: after the two dialogs the panel
// is the active window and STOP has the focus, so Space stops at once (the
// synth has answered, so STOP asks where to save).
TEST_F(Focus, StopHasItAfterTheRequestAndParameterDialogs) {
  for (int run = 1; run <= 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    program.ClickButton(IDC_RCV);
    ASSERT_TRUE(desktop.WaitActive(DesktopProgram::kRequestDialog));
    desktop.Key("Tab");  // the device list (the synth is chosen) to the kinds
    desktop.Key("Down");  // "All voices" to "One voice"
    desktop.Key("Return");
    ASSERT_TRUE(desktop.WaitActive(DesktopProgram::kParamDialog));
    desktop.Type("5");
    desktop.Key("Return");
    ASSERT_TRUE(desktop.WaitGone(DesktopProgram::kParamDialog));
    ASSERT_TRUE(PanelActive(milliseconds(3000))) << "active: " << desktop.Title(desktop.Active().value_or(0));
    desktop.Key("space");
    const auto save = WaitForDialog(milliseconds(5000));
    ASSERT_TRUE(save) << "Space did not reach STOP";
    desktop.Key("Escape");  // the recording is dropped
    ASSERT_TRUE(PanelActive());
  }
}

}  // namespace
}  // namespace vmx::test
