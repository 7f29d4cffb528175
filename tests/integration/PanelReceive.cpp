// RCV, the timer and STOP of the panel through a real JACK port from the
// tests' instrument client: a flood of short messages at full speed, and an
// instrument that closes its client right after its dump.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/midi/MidiTesting.h"
#include "platform/midi/MmSystem.h"
#include "res/ResourceIds.h"
#include "tests/app/win/support/ReceiveFixture.h"
#include "tests/integration/support/JackInstrument.h"

namespace {

using namespace apptest;
using namespace std::chrono_literals;
using vmx::test::JackInstrument;

class PanelReceive : public ReceiveTest {
 protected:
  void SetUp() override {
    vmx::test::UseTestJackServer(0);  // unpaced: the instrument as fast as the server goes
    ReceiveTest::SetUp();
    vmx::midi::ResetMidiSystem();  // the system's ports again: the test server's
    synth = std::make_unique<JackInstrument>("vmx-panel-synth");
    ASSERT_TRUE(synth->IsOpen()) << synth->Error();
  }
  void TearDown() override {
    ReceiveTest::TearDown();
    synth.reset();
  }
  // The input device that hears the instrument.
  int InstrumentInput() {
    CMidi probe;
    for (UINT i = 0; i < probe.GetInDeviceCount(); ++i)
      if (const char* n = probe.GetInDeviceName(static_cast<WORD>(i)); n && synth->OutputPort() == n)
        return static_cast<int>(i);
    ADD_FAILURE() << "no input named " << synth->OutputPort();
    return 0;
  }
  // Ticks at the panel's pace until a tick finds nothing once everything was sent.
  void TickAtThePanelsPace(std::size_t total) {
    for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
      const bool allSent = synth->SentCount() == total;
      const LONG before = Panel()->m_lReceived;
      std::this_thread::sleep_for(150ms);
      Tick();
      if (allSent && Panel()->m_lReceived == before) break;
    }
  }

  std::unique_ptr<JackInstrument> synth;
};

TEST_F(PanelReceive, ThreeHundredShortMessagesAtFullSpeedAreAllSaved) {
  StartWith(MIDI_DEVICE_NONE, InstrumentInput());
  ASSERT_TRUE(Boxes().empty());
  Rcv(kUniversal, kRecordOnly);
  ASSERT_TRUE(Receiving());
  Bytes dump;
  for (int i = 0; i < 300; ++i) dump = Concat(dump, Message(8 + i % 5, static_cast<BYTE>(i)));
  synth->Send(dump);
  TickAtThePanelsPace(dump.size());
  EXPECT_EQ(Panel()->m_lReceived, static_cast<LONG>(dump.size()));
  const std::string saved = dir + "/flood.syx";
  Stop(saved);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(ReadAll(saved) == dump) << ReadAll(saved).size() << " of " << dump.size() << " bytes";
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(PanelReceive, AnInstrumentThatClosesAfterItsDumpIsReportedGoneAndStopSavesEveryByte) {
  StartWith(MIDI_DEVICE_NONE, InstrumentInput());
  Rcv(kUniversal, kRecordOnly);
  Bytes dump;
  for (int i = 0; i < 40; ++i) dump = Concat(dump, Message(i % 2 ? 1500 : 20, static_cast<BYTE>(i)));
  synth->Send(dump);
  ASSERT_TRUE(synth->WaitSent(dump.size(), 10s));
  // Every byte is in the panel before the instrument goes, so its going is
  // all that the next ticks can report.
  TickUntil(static_cast<LONG>(dump.size()), 150, 20000);
  synth->Vanish();
  for (auto until = std::chrono::steady_clock::now() + 20s; Boxes().empty() && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(150ms);
    Tick();
  }
  ASSERT_EQ(Boxes().size(), 1u);
  // Closed after its dump: no connection was lost.
  EXPECT_EQ(Boxes()[0], "MIDI入力ポートが閉じられました");
  EXPECT_TRUE(Receiving());  // what arrived can still be saved
  ui.Clear();
  const std::string saved = dir + "/whole.syx";
  Stop(saved);
  EXPECT_TRUE(Boxes().empty());  // between messages: nothing is missing
  EXPECT_TRUE(ReadAll(saved) == dump) << ReadAll(saved).size() << " of " << dump.size() << " bytes";
  EXPECT_TRUE(TempFiles().empty());
}

class PanelStalledServer : public PanelReceive {
 protected:
  void SetUp() override {
    setenv("VELMORAX_JACK_TIMEOUT", "3", 1);  // read once, at the first MIDI call of the process
    PanelReceive::SetUp();
  }
  // The world's own server (tests/integration/jack-world).
  static pid_t ServerPid() {
    std::ifstream f(std::filesystem::path(vmx::test::TestWorldVariable("VMX_TEST_JACK_STATE")).parent_path() /
                    "server/jackd.pid");
    pid_t pid = -1;
    f >> pid;
    return pid;
  }
  static int LoopbackOutput() {
    CMidi probe;
    for (UINT i = 0; i < probe.GetOutDeviceCount(); ++i)
      if (const char* n = probe.GetOutDeviceName(static_cast<WORD>(i)); n && std::string(n) == "Velmorax Loopback")
        return static_cast<int>(i);
    return -1;
  }
};

// A JACK server that stopped answering: the panel comes up within the bound,
// tells it once in the driver's words (the box, and the status line after
// it), and opens the stored built-in port; the stored JACK port it cannot
// see is not taken for another device.
TEST_F(PanelStalledServer, IsToldInTheDriversWordsAndThePanelComesUpWithItsOtherPorts) {
  if (const char* impl = std::getenv("VMX_JACK_IMPL"); impl && std::string(impl) == "pipewire")
    GTEST_SKIP() << "needs a jackd to stop";
  const int in = InstrumentInput(), out = LoopbackOutput();
  ASSERT_GE(out, 0);
  vmx::midi::ResetMidiSystem();  // the next MIDI call opens a new client
  const pid_t server = ServerPid();
  ASSERT_GT(server, 0);
  ASSERT_EQ(::kill(server, SIGSTOP), 0);
  struct Resume {
    pid_t pid;
    ~Resume() { ::kill(pid, SIGCONT); }
  } resume{server};
  WriteSettings("[MIDI device ID]\nOut=" + std::to_string(out) + "\nIn=" + std::to_string(in) +
                "\nOutName=Velmorax Loopback\nInName=" + synth->OutputPort() + "\n");
  const auto start = std::chrono::steady_clock::now();
  Start();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 3s);
  EXPECT_LT(took, 6s);
  char text[256];
  midiOutGetErrorText(MIDIERR_NOANSWER, text, sizeof text);
  EXPECT_NE(std::string(text).find("（" + std::string(vmx::test::TestJackServerName()) + "）が3秒以内に応答しません"),
            std::string::npos) << text;
  EXPECT_EQ(Boxes(), std::vector<std::string>{text});
  EXPECT_EQ(Panel()->GetDlgItemText(IDC_STATUS), text);
  EXPECT_NE(Panel()->m_midi.GetOutHandle(), 0u);
  EXPECT_EQ(Panel()->m_midi.GetInHandle(), 0u);
}

}  // namespace
