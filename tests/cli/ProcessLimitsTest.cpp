// The program in unfriendly surroundings: standard descriptors closed or
// full, memory and file-size limits, the terminal hung up. Each is told and
// ends the command cleanly, never a kill or a dump gone astray.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/cli/support/Program.h"

namespace vmx::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kBankBytes = 64 * 136;  // the Virtual Synth's "All voices"
const std::string kReceiveBank =
    "\"$0\" receive -i 1 -o 1 --request 'Velmorax Virtual Synth/All voices' --idle 1 bank.syx";

class ProcessLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!*ProgramPath()) GTEST_SKIP() << "built without the velmorax executable";
  }
  Sandbox box;
};

TEST_F(ProcessLimits, AStandardOutputThatIsClosedOrFullIsAnError) {
  struct Case {
    const char* script;
    const char* said;
  } cases[] = {
      {"\"$0\" ports >&-", "velmorax: standard output is closed; nothing could be printed\n"},
      {"\"$0\" --help >&-", "velmorax: standard output is closed; nothing could be printed\n"},
      {"\"$0\" ports >/dev/full", "velmorax: could not write to standard output: Disk full.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Outcome o = box.StartShell(c.script).Wait();
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, c.said);
  }
}

// A file the program opens while standard error is closed would get its
// number, and every line meant for the terminal would land in the recording.
TEST_F(ProcessLimits, ARecordingMadeWithStandardErrorClosedHoldsOnlyTheDump) {
  const Outcome o = box.StartShell(kReceiveBank + " 2>&-").Wait();
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(box.Read("bank.syx").size(), kBankBytes);
}

TEST_F(ProcessLimits, NotEnoughMemoryToReadAFileIsToldNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
  // Files larger than the limit of 200 MB allows to read, taking no room on
  // disk: a first line, then a hole (a dump is refused above 256 MiB unread).
  box.Write("big.syx", Bytes{0xF0});
  box.Write("big.ini", "[SYNTH]\n");
  std::filesystem::resize_file(box.Path("big.syx"), 200u << 20);
  std::filesystem::resize_file(box.Path("big.ini"), 400u << 20);
  struct Case {
    const char* command;
    const char* said;
  } cases[] = {
      {"send -o 0 big.syx", "velmorax: big.syx: Not enough memory to read the dump file; nothing was sent.\n"},
      {"request list --file big.ini", "velmorax: big.ini: Not enough memory to read BULKREQ.INI.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const Outcome o = box.StartShell(std::string("ulimit -v 200000; exec \"$0\" ") + c.command).Wait();
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, c.said);
  }
}

TEST_F(ProcessLimits, AWritePastTheFileSizeLimitFailsLikeAFullDisk) {
  // 4 KiB: half the bank.
  const Outcome o = box.StartShell("ulimit -f 4; exec " + kReceiveBank).Wait();
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("velmorax: Disk full.\n"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("The temporary file is left at: "), std::string::npos) << o.err;
  EXPECT_FALSE(std::filesystem::exists(box.Path("bank.syx")));
}

// A closed terminal (SIGHUP) ends a reception as Ctrl-C does: what arrived is saved.
TEST_F(ProcessLimits, AHangUpDuringAReceptionSavesTheRecording) {
  Running child = box.Start({"receive", "-i", "1", "-o", "1", "--request", "Velmorax Virtual Synth/All voices",
                             "bank.syx"});
  bool arrived = false;
  for (auto deadline = std::chrono::steady_clock::now() + 30s; !arrived && std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(10ms))
    for (const std::string& name : box.Files())
      if (name.starts_with("bk") && std::filesystem::file_size(box.Path(name)) == kBankBytes) arrived = true;
  ASSERT_TRUE(arrived);
  child.Signal(SIGHUP);
  const Outcome o = child.Wait();
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(box.Read("bank.syx").size(), kBankBytes);
}

}  // namespace
}  // namespace vmx::test
