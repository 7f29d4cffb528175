// velmorax with no command: the windows, which live in a program of their
// own so that the terminal commands never load Qt.
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/support/Program.h"

namespace vmx::test {
namespace {

class NoCommand : public ProgramTest {};

TEST_F(NoCommand, TheTerminalCommandsLoadNoQt) {
  // The dynamic loader's own account of every library it maps.
  box.SetEnv("LD_DEBUG", "libs");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"}, {"ports"}}) {
    SCOPED_TRACE(args[0]);
    const Outcome o = box.Run(args);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    ASSERT_NE(o.err.find("libc.so"), std::string::npos) << "the loader said nothing:\n" << o.err;
    EXPECT_EQ(o.err.find("libQt6"), std::string::npos) << o.err;
  }
}

#ifdef VMX_WITH_WINDOWS
TEST_F(NoCommand, AWindowProgramThatCannotBeStartedIsNamedWithItsCause) {
  // velmorax copied into a prefix of its own, with no libexec/ beside bin/.
  Running run = box.StartShell("mkdir -p prefix/bin && cp \"$0\" prefix/bin/velmorax && exec prefix/bin/velmorax");
  const Outcome o = run.Wait();
  EXPECT_EQ(o.exitCode, 1) << o.err;
  const std::string program = box.Path("prefix/libexec/velmorax/velmorax-window").string();
  EXPECT_EQ(o.err, "velmorax: cannot start the window program " + program +
                       " (File not Found.); the terminal commands work (velmorax --help)\n");
}
#else
TEST_F(NoCommand, ABuildWithoutWindowsSaysSo) {
  const Outcome o = box.Run({});
  EXPECT_EQ(o.exitCode, 2) << o.err;
  EXPECT_EQ(o.err, "velmorax: built without windows; the terminal commands work (velmorax --help)\n");
}
#endif

}  // namespace
}  // namespace vmx::test
