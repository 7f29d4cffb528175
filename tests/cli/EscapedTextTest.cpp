// Text from outside printed by the terminal commands: request definitions
// and file names reach the terminal with their control characters escaped.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cli/support/Program.h"

namespace vmx::test {
namespace {

TEST(EscapedText, RequestDefinitionsAndFileNamesReachTheTerminalEscaped) {
  if (!*ProgramPath()) GTEST_SKIP() << "built without the velmorax executable";
  Sandbox box;
  box.Write("bulkreq.ini", "[SYNTH\x1b]0;owned\x07]\nAll\x1b[2J voices;F0 43 20 7F F7;\n");
  Outcome o = box.Run({"request", "list"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.out, "SYNTH\\x1b]0;owned\\x07\n  All\\x1b[2J voices\n");

  o = box.Run({"send", "-o", "0", "no\nsuch\x1b[31m.syx"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_TRUE(o.err.starts_with("velmorax: no\\nsuch\\x1b[31m.syx: ")) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << o.err;
}

}  // namespace
}  // namespace vmx::test
