// velmorax receive run in this process against a port the test drives, so
// that a fault can be placed exactly where a dump arrives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "cli/Commands.h"
#include "platform/midi/InputAssembler.h"
#include "platform/midi/MidiTesting.h"
#include "tests/support/RecordingMidi.h"
#include "tests/support/ScratchDir.h"

namespace vmx::cli {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

Bytes Message(std::size_t size, BYTE seed) {
  Bytes m(size, seed);
  m.front() = 0xF0;
  m.back() = 0xF7;
  return m;
}

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ReceiveCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    err_ = open_memstream(&errText_, &errSize_);
    io_.out = io_.err = err_;
    io_.language = Language::English;
  }
  void TearDown() override {
    std::fclose(err_);
    std::free(errText_);
    midi::ResetMidiSystem();
  }
  // What the command printed since the last call.
  std::string Errors() {
    std::fflush(err_);
    std::string text(errText_, errSize_);
    std::fclose(err_);
    std::free(errText_);
    err_ = open_memstream(&errText_, &errSize_);
    io_.out = io_.err = err_;
    return text;
  }
  // velmorax receive -i 0 TARGET while during() plays the port's part once
  // reception has started.
  int Receive(const std::string& target, const std::function<void(test::RecordingMidi&)>& during) {
    std::jthread port([&] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (std::chrono::steady_clock::now() < until) {
        midi::InputAssembler* in = backend_.Input();
        if (in && in->IsRunning() && in->QueuedHeaders() == 40) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      during(backend_);
    });
    Options options;
    options.command = Command::Receive;
    options.in = "0";
    options.timeoutSeconds = 30;  // a bound only: the port's end stops it
    options.operands = {target};
    return RunReceive(options, io_);
  }

  test::ScratchDir dir_;
  test::ScopedEnv state_{"XDG_STATE_HOME", dir_.Path("state").c_str()};
  test::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.Path("config").c_str()};
  test::RecordingMidi backend_;  // input 0 is the test's feeder
  std::FILE* err_ = nullptr;
  char* errText_ = nullptr;
  std::size_t errSize_ = 0;
  Io io_;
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
    const fs::path target = dir_.Root() / (std::string(c.lose ? "lost" : "closed") + ".syx");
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
  const fs::path folder = dir_.Root() / "dumps";
  fs::create_directory(folder);
  const int rc = Receive((folder / "voices.syx").string(), [&](test::RecordingMidi& m) {
    m.Feed(a);
    fs::remove_all(folder);
    m.Feed(b);
    m.Input()->Disconnect();
  });
  const std::string err = Errors();
  EXPECT_EQ(rc, kExitFailure) << err;
  const std::string mark = " bytes received are kept in ";
  const std::size_t at = err.find(mark);
  ASSERT_NE(at, std::string::npos) << err;
  const fs::path kept = err.substr(at + mark.size(), err.find('\n', at) - at - mark.size());
  EXPECT_EQ(kept.parent_path(), dir_.Root());
  Bytes ab = a;
  ab.insert(ab.end(), b.begin(), b.end());
  EXPECT_EQ(ReadAll(kept), ab);
}

}  // namespace
}  // namespace vmx::cli
