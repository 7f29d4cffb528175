// velmorax hexdump run as a user runs it: the viewer's lines for the whole
// file, the file error naming the file, a quiet stop when the reader goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "hexview/HexScreen.h"
#include "tests/cli/support/Program.h"

namespace vmx::test {
namespace {

class HexDumpCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!*ProgramPath()) GTEST_SKIP() << "built without the velmorax executable";
  }
  Sandbox box;
};

TEST_F(HexDumpCommand, PrintsTheViewersLinesWithoutTheCR) {
  box.Write("abc.syx", std::string("abc"));
  const Outcome o = box.Run({"hexdump", "abc.syx"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.out, "0000 61 62 63 " + std::string(39, ' ') + "abc\n");
  EXPECT_EQ(o.err, "");

  box.Write("empty.syx", std::string());
  const Outcome empty = box.Run({"hexdump", "empty.syx"});
  EXPECT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_EQ(empty.out, "");
}

// Across the command's read blocks and past 0x10000, the output is the
// viewer's screens one after another.
TEST_F(HexDumpCommand, EveryScreenOfALargeFileInOrder) {
  Bytes data((1u << 20) * 2 + 21);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  box.Write("big.syx", data);

  std::string want;
  const std::uint64_t lines = hexview::LineCount(data.size());
  for (std::uint64_t top = 0; top < lines; top += hexview::kLinesPerScreen) {
    const std::size_t base = top * hexview::kBytesPerLine;
    const std::size_t n = std::min<std::size_t>(hexview::kScreenBytes, data.size() - base);
    for (char c : hexview::FormatScreen(base, data.data() + base, n, lines - top))
      if (c != '\r') want += c;
  }
  const Outcome o = box.Run({"hexdump", "big.syx"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.out.size(), want.size());
  EXPECT_TRUE(o.out == want);  // not printed: megabytes
}

TEST_F(HexDumpCommand, DashReadsStandardInputAsSendDoes) {
  Running r = box.StartShell("printf 'abc' | \"$0\" hexdump -");
  const Outcome o = r.Wait();
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.out, "0000 61 62 63 " + std::string(39, ' ') + "abc\n");
}

TEST_F(HexDumpCommand, AFileThatCannotBeOpenedIsNamedWithItsCause) {
  struct Case {
    const char* lang;
    const char* err;
  } cases[] = {
      {"C", "velmorax: missing.syx: File not Found.\n"},
      {"ja_JP.UTF-8", "velmorax: missing.syx: ファイルが見つかりません\n"},
  };
  for (const Case& c : cases) {
    box.SetEnv("LANG", c.lang);
    box.SetEnv("LC_ALL", std::nullopt);
    box.SetEnv("LC_MESSAGES", std::nullopt);
    const Outcome o = box.Run({"hexdump", "missing.syx"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
  }
}

TEST_F(HexDumpCommand, StopsQuietlyWhenItsOutputIsClosed) {
  box.Write("big.syx", Bytes(4u << 20, 0xF0));  // far more output than a pipe holds
  const std::string out = box.Path("out.txt").string(), err = box.Path("err.txt").string();
  const std::string script = "cd '" + box.dir().string() + "' && '" + ProgramPath() +
                             "' hexdump big.syx 2>'" + err + "' | head -n 2 >'" + out +
                             "'; echo \"status ${PIPESTATUS[0]}\" >>'" + out + "'";
  ASSERT_EQ(std::system(("bash -c \"$(cat <<'EOF'\n" + script + "\nEOF\n)\"").c_str()), 0);
  auto slurp = [](const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  };
  const std::string line = "F0 F0 F0 F0 F0 F0 F0 F0 F0 F0 F0 F0 F0 F0 F0 F0 ................\n";
  EXPECT_EQ(slurp(out), "0000 " + line + "0010 " + line + "status 0\n");
  EXPECT_EQ(slurp(err), "");
}

}  // namespace
}  // namespace vmx::test
