// RCV, the timer and STOP of the panel through a real JACK port from the
// tests' instrument client: a flood of short messages at full speed, and an
// instrument that closes its client right after its dump.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/midi/MidiTesting.h"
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

}  // namespace
