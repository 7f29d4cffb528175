// What the window manager offers for the program's windows: those of a
// fixed size can be neither maximised nor resized.
#include "tests/desktop/support/DesktopTest.h"

namespace vmx::test {
namespace {

using WindowActions = DesktopTest;

void ExpectFixed(const Desktop& desktop, Window w) {
  const auto actions = desktop.AllowedActions(w);
  SCOPED_TRACE(desktop.Title(w));
  EXPECT_TRUE(actions.count("MOVE"));  // the window manager has answered
  for (const char* a : {"MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"}) EXPECT_FALSE(actions.count(a)) << a;
}

TEST_F(WindowActions, FixedSizeWindowsCannotBeMaximisedNorResized) {
  ExpectFixed(desktop, program.Panel());
  program.ClickButton(IDC_RCV);
  ASSERT_TRUE(desktop.WaitActive(DesktopProgram::kRequestDialog));
  ExpectFixed(desktop, *desktop.Active());
  desktop.Key("Escape");
  ASSERT_TRUE(PanelActive());
  program.ClickButton(IDC_KEYBOARD);
  const auto keyboard = desktop.WaitForWindow("キーボード");
  ASSERT_TRUE(keyboard);
  ExpectFixed(desktop, *keyboard);
}

}  // namespace
}  // namespace vmx::test
