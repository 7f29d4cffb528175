// velmorax receive run in this process against a port the test drives, so
// that a fault can be placed exactly where a dump arrives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "cli/Commands.h"
#include "platform/midi/InputAssembler.h"
#include "platform/midi/MidiTesting.h"
#include "tests/support/Bytes.h"
#include "tests/support/RecordingMidi.h"
#include "tests/support/ScratchDir.h"

namespace vmx::cli {
namespace {

using test::Bytes;
using test::Message;
using test::ReadAll;
namespace fs = std::filesystem;

class ReceiveCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    m_err = open_memstream(&m_errText, &m_errSize);
    m_io.out = m_io.err = m_err;
    m_io.language = Language::English;
  }
  void TearDown() override {
    std::fclose(m_err);
    std::free(m_errText);
    midi::ResetMidiSystem();
  }
  // What the command printed since the last call.
  std::string Errors() {
    std::fflush(m_err);
    std::string text(m_errText, m_errSize);
    std::fclose(m_err);
    std::free(m_errText);
    m_err = open_memstream(&m_errText, &m_errSize);
    m_io.out = m_io.err = m_err;
    return text;
  }
  // velmorax receive -i 0 TARGET while during() plays the port's part once
  // reception has started.
  int Receive(const std::string& target, const std::function<void(test::RecordingMidi&)>& during) {
    std::jthread port([&] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (std::chrono::steady_clock::now() < until) {
        midi::InputAssembler* in = m_backend.Input();
        if (in && in->IsRunning() && in->QueuedHeaders() == 40) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      during(m_backend);
    });
    Options options;
    options.command = Command::Receive;
    options.in = "0";
    options.timeoutSeconds = 30;  // a bound only: the port's end stops it
    options.operands = {target};
    return RunReceive(options, m_io);
  }

  test::ScratchDir m_dir;
  test::ScopedEnv m_state{"XDG_STATE_HOME", m_dir.Path("state").c_str()};
  test::ScopedEnv m_config{"XDG_CONFIG_HOME", m_dir.Path("config").c_str()};
  test::RecordingMidi m_backend;  // input 0 is the test's feeder
  std::FILE* m_err = nullptr;
  char* m_errText = nullptr;
  std::size_t m_errSize = 0;
  Io m_io;
};

// The port closing between messages costs nothing, unless bytes went
// missing before it: then the recording is not the user's dump.
TEST_F(ReceiveCommand, APortThatClosesAfterBytesWereLostLeavesTheTargetAlone) {
  const Bytes a = Message(10, 1), b = Message(12, 2);
  Bytes ab = a;
  ab.insert(ab.end(), b.begin(), b.end());
  struct Case {
    const char* what;
    bool lose;
    int exitCode;
    const char* said;
    const char* notSaid;
  } cases[] = {
      {"closed between messages", false, kExitOk,
       "The MIDI input port closed; everything received before it is complete.", "not saved"},
      {"bytes lost, then closed between messages", true, kExitFailure,
       "5 bytes were lost on the way in; the recording has a hole and was not saved as ", "everything received"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path target = m_dir.Root() / (std::string(c.lose ? "lost" : "closed") + ".syx");
    const int rc = Receive(target.string(), [&](test::RecordingMidi& m) {
      m.Feed(a);
      if (c.lose) m.Input()->CountLost(5);
      m.Feed(b);
      m.Input()->Disconnect();
    });
    const std::string err = Errors();
    EXPECT_EQ(rc, c.exitCode) << err;
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
    EXPECT_EQ(err.find(c.notSaid), std::string::npos) << err;
    EXPECT_EQ(fs::exists(target), !c.lose);
    // Whatever happens, every byte is somewhere: the target, or the receive file named.
    const std::string left = "The temporary file is left at: ";
    const std::size_t at = err.find(left);
    EXPECT_EQ(at != std::string::npos, c.lose) << err;
    const fs::path kept = c.lose ? fs::path(err.substr(at + left.size(), err.find('\n', at) - at - left.size())) : target;
    EXPECT_EQ(ReadAll(kept), ab);
  }
}

// The target's folder (where the receive file is made) removed during the
// reception: every byte is still found, under the name printed.
TEST_F(ReceiveCommand, AFolderRemovedDuringTheReceptionLosesNoByte) {
  const Bytes a = Message(300, 1), b = Message(200, 2);
  const fs::path folder = m_dir.Root() / "dumps";
  fs::create_directory(folder);
  const int rc = Receive((folder / "voices.syx").string(), [&](test::RecordingMidi& m) {
    m.Feed(a);
    fs::remove_all(folder);
    m.Feed(b);
    m.Input()->Disconnect();
  });
  const std::string err = Errors();
  EXPECT_EQ(rc, kExitFailure) << err;
  // The folder is named once, right before where the bytes went.
  const std::string d = folder.string();
  EXPECT_NE(err.find("\nvelmorax: " + d + "/voices.syx: the folder " + d +
                     " does not exist\nvelmorax: The temporary file's name or folder is gone; the 500 bytes"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("File not Found"), std::string::npos) << err;
  const std::string mark = " bytes received are kept in ";
  const std::size_t at = err.find(mark);
  ASSERT_NE(at, std::string::npos) << err;
  const fs::path kept = err.substr(at + mark.size(), err.find('\n', at) - at - mark.size());
  EXPECT_EQ(kept.parent_path(), m_dir.Root());
  Bytes ab = a;
  ab.insert(ab.end(), b.begin(), b.end());
  EXPECT_EQ(ReadAll(kept), ab);
}

}  // namespace
}  // namespace vmx::cli
