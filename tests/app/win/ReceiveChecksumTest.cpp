// STOP of a recording whose every byte arrived but whose checksums fail: one
// box before the save dialog, naming how many messages and the rule, and the
// recording can still be saved as it is.
#include <gtest/gtest.h>

#include <cstdlib>

#include "status/AppCatalogue.h"
#include "tests/app/win/support/ReceiveFixture.h"
#include "tests/support/Dumps.h"

namespace {

using namespace apptest;
namespace d = vmx::test::dumps;

class ReceiveChecksum : public ReceiveTest {
 protected:
  void SetUp() override {
    ::setenv("VELMORAX_MIDI_RATE", "0", 1);
    ReceiveTest::SetUp();
  }
  void TearDown() override {
    ReceiveTest::TearDown();
    ::unsetenv("VELMORAX_MIDI_RATE");
  }
  // Sends bytes to the Loopback's output, which its input hears.
  void Loop(const d::Bytes& bytes) {
    ASSERT_TRUE(Panel()->m_midi.SendExclusive(bytes.data(), static_cast<short>(bytes.size())))
        << Panel()->m_midi.m_status.text;
  }
};

TEST_F(ReceiveChecksum, OneBoxNamesHowManyMessagesFailAndTheRuleThenTheSaveDialog) {
  StartWith(kLoopback, kLoopback);
  const d::Bytes bad = d::Flipped(d::Dx7Voice("TUB BELLS"), 50);
  const d::Bytes all = d::Concat({bad, d::Dx7Voice("E.PIANO 1"), bad, d::Roland(0x10, {0x42}, 0x12, {0x40, 0x00, 0x7F, 0x00})});
  Rcv(kUniversal, kRecordOnly);
  Loop(all);
  TickUntil(static_cast<LONG>(all.size()));
  const std::string saved = dir + "/as-it-is.syx";
  Stop(saved);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"受信データのうち 2 個のメッセージのチェックサムが合いません（ヤマハのバルクダンプ "
                                              "2の補数和）。保存しても正しいダンプにはなりません"});
  EXPECT_EQ(FileDialogs(), 1);
  EXPECT_EQ(ReadAll(saved), all);
  EXPECT_TRUE(TempFiles().empty());

  // A sound recording gets no box.
  const d::Bytes sound = d::Dx7Voice("E.PIANO 1");
  ui.events.clear();
  Rcv(kUniversal, kRecordOnly);
  Loop(sound);
  TickUntil(static_cast<LONG>(sound.size()));
  Stop(dir + "/sound.syx");
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
