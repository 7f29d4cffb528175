// The file dialogs on a real desktop: listing a folder never waits on a
// file's contents, and one Esc leaves.
#include <thread>

#include "tests/desktop/support/DesktopTest.h"

namespace vmx::test {
namespace {

using FileDialog = DesktopTest;

// /proc holds files whose reads wait for ever (kmsg, as root): the list
// must be made from names alone. The dialog lists the folder on a thread of
// its own and hands each name to the window as it is found; 2 s after the
// folder was entered it must still answer: a file of it chosen then is sent
// and refused.
TEST_F(FileDialog, ListsProcAndStillAnswers) {
  program.ClickButton(IDC_SEND);
  ASSERT_TRUE(WaitForDialog());
  desktop.Type("/proc/");
  desktop.Key("Return");
  std::this_thread::sleep_for(milliseconds(2000));  // the time measured
  desktop.Type("version");
  desktop.Key("Return");
  // Not F0: the send's refusal is the box.
  ASSERT_TRUE(desktop.WaitForWindow(DesktopProgram::kBox, milliseconds(2000))) << "the dialog stopped answering";
  desktop.Key("Return");
  EXPECT_TRUE(desktop.WaitGone(DesktopProgram::kBox));
}

TEST_F(FileDialog, OneEscapeLeavesAfterAFolderWasTyped) {
  program.ClickButton(IDC_SEND);
  ASSERT_TRUE(WaitForDialog());
  desktop.Type(program.Files().dir().string() + "/");
  desktop.Key("Return");
  desktop.Key("Escape");
  EXPECT_TRUE(PanelActive(milliseconds(2000))) << "the first Esc did not close the dialog";
}

}  // namespace
}  // namespace vmx::test
