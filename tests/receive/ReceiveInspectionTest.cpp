// A recording whose bytes all arrived is still read into its messages at the
// stop: checksum errors and framing faults damage it, though nothing is
// missing, and a known hole is told alone.
#include <gtest/gtest.h>

#include "platform/midi/InputAssembler.h"
#include "platform/midi/MidiTesting.h"
#include "receive/ReceiveSession.h"
#include "tests/support/Dumps.h"
#include "tests/support/RecordingMidi.h"
#include "tests/support/ScratchDir.h"

namespace {

using Kind = ReceiveFault::Kind;
namespace d = vmx::test::dumps;

class Inspection : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(midi.OpenIn(vmx::test::kRecorder), 0); }
  void TearDown() override {
    midi.CloseIn();
    vmx::midi::ResetMidiSystem();
  }
  void Drain() {
    for (int polls = 0; polls < 1000 && session.Poll().bytes != 0; ++polls) {
    }
  }

  vmx::test::ScratchDir dir;
  vmx::test::RecordingMidi backend;
  CMidi midi;
  CReceiveSession session{midi};
};

TEST_F(Inspection, ChecksumErrorsAndFramingFaultsDamageAWholeRecording) {
  const d::Bytes gs = d::Roland(0x10, {0x42}, 0x12, {0x40, 0x00, 0x7F, 0x00});
  const d::Bytes badVoice = d::Flipped(d::Dx7Voice("TUB BELLS"), 30);
  // The recording is read in blocks of 64 KiB: the bad voice lies across the first two.
  d::Bytes blockFull;
  while (blockFull.size() + gs.size() < 65536 - 10) blockFull = d::Concat({blockFull, gs});
  const std::string full = std::to_string(blockFull.size() / gs.size());
  const std::string fullSummary = std::to_string(blockFull.size() / gs.size() + 1) + " messages, " + full +
                                  " checksums valid, 1 checksum error, 0 faults";
  struct Case {
    const char* what;
    std::vector<d::Bytes> feeds;
    int lost;
    std::vector<Kind> kinds;
    const char* line;  // the first fault's line, as the windows show it
    const char* summary;
  } cases[] = {
      {"a sound recording", {gs, d::Dx7Voice("E.PIANO 1")}, 0, {}, "", "2 messages, 2 checksums valid, 0 faults"},
      {"a wrong checksum", {gs, badVoice, badVoice}, 0, {Kind::Checksums},
       "受信データのうち 2 個のメッセージのチェックサムが合いません（ヤマハのバルクダンプ 2の補数和）。保存しても正しいダンプにはなりません",
       "3 messages, 1 checksum valid, 2 checksum errors, 0 faults"},
      {"a wrong checksum across the recording's blocks", {blockFull, badVoice}, 0, {Kind::Checksums},
       "受信データのうち 1 個のメッセージのチェックサムが合いません（ヤマハのバルクダンプ 2の補数和）。保存しても正しいダンプにはなりません",
       fullSummary.c_str()},
      // Its end went missing: a hole, as a lost byte is.
      {"a message without its F7 before the next", {{0xF0, 0x7D, 0x01, 0x02}, gs}, 0, {Kind::CutShort},
       "1 個のメッセージが F7 の前に次の F0 で途切れています（最初は受信データの 0 バイト目から 4 バイト）",
       "1 message, 1 checksum valid, 1 fault"},
      {"lost bytes explain the wrong checksum", {gs, badVoice}, 5, {Kind::LostBytes}, "受信中に5バイトのデータが失われました",
       "2 messages, 1 checksum valid, 1 checksum error, 0 faults"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(midi.OpenIn(vmx::test::kRecorder), 0);
    ASSERT_TRUE(session.StartIn(dir.Root().string())) << session.m_status.text;
    for (const d::Bytes& f : c.feeds) backend.Feed(f);
    if (c.lost) backend.Input()->CountLost(c.lost);
    Drain();
    session.Stop();
    std::vector<Kind> kinds;
    for (const ReceiveFault& f : session.Faults()) kinds.push_back(f.kind);
    EXPECT_EQ(kinds, c.kinds);
    if (!c.kinds.empty()) {
      EXPECT_EQ(session.Faults()[0].status.text, c.line);
    }
    EXPECT_EQ(session.Verdict(), c.kinds.empty() ? ReceiveVerdict::Whole : ReceiveVerdict::Damaged);
    // Only a hole is beyond what --force saves.
    EXPECT_EQ(session.Incomplete(), c.lost != 0 || c.kinds == std::vector<Kind>{Kind::CutShort});
    EXPECT_EQ(vmx::dump::SummaryLine(session.Inspection(), false), c.summary);
    session.Recording().Discard();
  }
}

}  // namespace
