#include "midi/MidiCatalogue.h"
#include "tests/midi/SendReceiveFixture.h"

namespace {

using namespace vmx::test;
namespace builtin = vmx::midi::builtin;

class MidiReceive : public MidiFixture {
 protected:
  // One poll as the panel makes it: the count set to 0 first.
  DWORD Poll(BOOL* result = nullptr) {
    DWORD n = 0;
    const BOOL r = midi.PollReceiveToFile(&n);
    if (result) *result = r;
    return n;
  }
  void StartOnRecorder() {
    ASSERT_NE(midi.OpenIn(kRecorder), 0);
    ASSERT_TRUE(midi.StartReceiveToFile(Path("bk000001"))) << midi.m_status.text;
  }
};

TEST_F(MidiReceive, NoInputPortLeavesAnEmptyFileAndRecord20) {
  EXPECT_FALSE(midi.StartReceiveToFile(Path("bk000001")));
  EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kReceiveNotOpen));
  EXPECT_FALSE(midi.m_recvFile.IsOpen());
  EXPECT_TRUE(std::filesystem::exists(Path("bk000001")));
  EXPECT_EQ(std::filesystem::file_size(Path("bk000001")), 0u);
}

TEST_F(MidiReceive, FileThatCannotBeCreatedStartsNothing) {
  ASSERT_NE(midi.OpenIn(kRecorder), 0);
  // A link planted under the temporary name is not followed.
  std::filesystem::create_symlink(Path("elsewhere"), Path("bk000001"));
  EXPECT_FALSE(midi.StartReceiveToFile(Path("bk000001")));
  EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kFileOpenError));
  EXPECT_EQ(midi.m_status.text, "アクセスの禁止されたファイルです");
  EXPECT_FALSE(std::filesystem::exists(Path("elsewhere")));
  EXPECT_TRUE(midi.m_inQueue.IsEmpty());
  EXPECT_EQ(BlocksLeft(), 0u);
}

TEST_F(MidiReceive, PollWithNothingCompleteWritesNothing) {
  StartOnRecorder();
  EXPECT_EQ(BlocksLeft(), 40u);
  Feed({0xF0, 0x01, 0x02});  // a message still arriving is no complete block
  BOOL ok = FALSE;
  EXPECT_EQ(Poll(&ok), 0u);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(midi.m_status.IsSuccess());
  EXPECT_EQ(std::filesystem::file_size(Path("bk000001")), 0u);
}

// The blocks completed by a poll go to the file together, at its first
// call; the calls still hand them over one by one.
TEST_F(MidiReceive, ShortMessagesComeOnePerPollInArrivalOrderWrittenTogether) {
  StartOnRecorder();
  const Bytes a = SysEx(6, 1), b = SysEx(11, 2), c = SysEx(6, 3);
  Feed(Concat({a, b, c}));
  EXPECT_EQ(Poll(), 6u);
  EXPECT_EQ(ReadAll(Path("bk000001")), Concat({a, b, c}));
  EXPECT_EQ(Poll(), 11u);
  EXPECT_EQ(Poll(), 6u);
  EXPECT_EQ(Poll(), 0u);
  EXPECT_EQ(ReadAll(Path("bk000001")), Concat({a, b, c}));
  EXPECT_EQ(midi.m_inQueue.GetSize(), 40) << "every block taken is handed back";
}

TEST_F(MidiReceive, LongMessageFillsWholeBlocksThenTheRest) {
  StartOnRecorder();
  const Bytes m = SysEx(2500);
  Feed(m);
  EXPECT_EQ(Poll(), 1024u);
  EXPECT_EQ(Poll(), 1024u);
  EXPECT_EQ(Poll(), 452u);
  ASSERT_TRUE(midi.StopReceiveToFile());
  EXPECT_EQ(ReadAll(Path("bk000001")), m);
}

// Far more than forty blocks waiting, some long messages among them: the
// polls hand over the blocks the driver's headers would have held, in order
// (each message, a long one in 1024-byte pieces), whether they were in the
// forty or waited behind them; also after a few polls that found only some
// of the forty done.
TEST_F(MidiReceive, ADumpFarBeyondTheFortyBlocksComesBlockByBlockInOrder) {
  for (const int first : {0, 7}) {
    SCOPED_TRACE(first);
    StartOnRecorder();
    std::vector<Bytes> messages;
    Bytes sent;
    std::vector<DWORD> blocks;
    for (int i = 0; i < 300; ++i) {
      const std::size_t size = i % 37 == 5 ? 2500 : 6 + i % 11;
      messages.push_back(SysEx(size, static_cast<BYTE>(i)));
      sent.insert(sent.end(), messages.back().begin(), messages.back().end());
      for (std::size_t left = size; left > 0; left -= std::min<std::size_t>(left, 1024))
        blocks.push_back(static_cast<DWORD>(std::min<std::size_t>(left, 1024)));
    }
    std::vector<DWORD> polled;
    const auto feedAndPoll = [&](int from, int to) {
      for (int i = from; i < to; ++i) Feed(messages[i]);
      while (const DWORD n = Poll()) polled.push_back(n);
    };
    for (int i = 0; i < first; ++i) feedAndPoll(i, i + 1);
    feedAndPoll(first, 300);
    EXPECT_EQ(polled, blocks);
    EXPECT_EQ(ReadAll(Path("bk000001")), sent);
    EXPECT_EQ(midi.m_inQueue.GetSize(), 40);
    ASSERT_TRUE(midi.StopReceiveToFile()) << midi.m_status.text;
    EXPECT_EQ(ReadAll(Path("bk000001")), sent);
  }
}

// Nothing that reached the program is thrown away at STOP: completed blocks
// not yet polled, a message still arriving, and what the driver held staged
// while all forty blocks waited. A STOP inside a message keeps its bytes and
// says the message is incomplete.
TEST_F(MidiReceive, StopWritesEverythingWaiting) {
  for (const bool insideAMessage : {false, true}) {
    SCOPED_TRACE(insideAMessage ? "inside a message" : "between messages");
    StartOnRecorder();
    Bytes sent;
    for (int i = 0; i < 45; ++i) sent = Concat({sent, SysEx(6 + i, static_cast<BYTE>(i))});
    if (insideAMessage) sent = Concat({sent, Bytes{0xF0, 0x7D, 0x01, 0x02}});
    Feed(sent);
    EXPECT_EQ(Poll(), 6u);
    EXPECT_EQ(midi.StopReceiveToFile(), insideAMessage ? FALSE : TRUE) << midi.m_status.text;
    EXPECT_EQ(ReadAll(Path("bk000001")), sent);
    EXPECT_EQ(midi.GetReceiveReport().incompleteBytes, insideAMessage ? 4u : 0u);
    if (insideAMessage) {
      EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kIncompleteMessage));
      EXPECT_EQ(midi.m_status.text, "最後のエクスクルーシブメッセージが途中で切れています（F0から4バイト）");
    }
    EXPECT_FALSE(midi.m_recvFile.IsOpen());
    EXPECT_TRUE(midi.m_inQueue.IsEmpty());
    EXPECT_EQ(BlocksLeft(), 0u);
    EXPECT_EQ(midi.GetLostBytes(), 0u);
  }
}

// A port that goes away keeps everything that arrived: the forty completed
// blocks, what the driver staged behind them, and a message cut short. The
// panel's polls get all of it, then the disconnect once; the stop says it again.
TEST_F(MidiReceive, PortGoneKeepsEveryByteAndIsReportedOnceThenByTheStop) {
  for (const bool insideAMessage : {false, true}) {
    SCOPED_TRACE(insideAMessage ? "inside a message" : "between messages");
    StartOnRecorder();
    Bytes sent;
    for (int i = 0; i < 60; ++i) sent = Concat({sent, SysEx(100 + i, static_cast<BYTE>(i))});
    const Bytes cut = SysEx(3000);
    if (insideAMessage) sent = Concat({sent, Bytes(cut.begin(), cut.begin() + 2100)});
    Feed(sent);
    m_rec->Input()->Disconnect();
    Bytes got;
    int told = 0;
    for (int polls = 0; polls < 200; ++polls) {
      BOOL ok = FALSE;
      Poll(&ok);
      EXPECT_TRUE(ok);
      if (!midi.m_status.IsSuccess()) {
        ++told;
        EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kMciError));
        EXPECT_EQ(midi.m_status.text, DriverText(MIDIERR_DISCONNECTED));
        EXPECT_EQ(ReadAll(Path("bk000001")), sent) << "told only once every byte is written";
      }
    }
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(midi.StopReceiveToFile());
    EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kMciError));
    EXPECT_EQ(midi.m_status.text, DriverText(MIDIERR_DISCONNECTED));
    EXPECT_EQ(ReadAll(Path("bk000001")), sent);
    EXPECT_EQ(midi.GetReceiveReport().failure, MIDIERR_DISCONNECTED);
    EXPECT_EQ(midi.GetReceiveReport().incompleteBytes, insideAMessage ? 2100u : 0u);
    EXPECT_EQ(midi.GetLostBytes(), 0u);
    EXPECT_EQ(BlocksLeft(), 0u);
    midi.CloseIn();
  }
}

// STOP soon after the port went, before the polls drained it: the same bytes.
TEST_F(MidiReceive, StopRightAfterThePortWentWritesWhatItHeld) {
  StartOnRecorder();
  Bytes sent;
  for (int i = 0; i < 50; ++i) sent = Concat({sent, SysEx(200, static_cast<BYTE>(i))});
  Feed(sent);
  m_rec->Input()->Disconnect();
  EXPECT_EQ(Poll(), 200u);
  EXPECT_FALSE(midi.StopReceiveToFile());
  EXPECT_EQ(midi.m_status.text, DriverText(MIDIERR_DISCONNECTED));
  EXPECT_EQ(ReadAll(Path("bk000001")), sent);
  EXPECT_EQ(BlocksLeft(), 0u);
}

TEST_F(MidiReceive, ProbeCompletedAtOnceIsDiscardedAndRepeated) {
  // Two stale messages wait in the port: two probes catch them.
  builtin::ScopedFaults faults(builtin::Device::Loopback, With([](auto& f) { f.completeProbes = 2; }));
  ASSERT_NE(midi.OpenIn(kLoopback), 0);
  ASSERT_NE(midi.OpenOut(kLoopback), 0);
  ASSERT_TRUE(midi.StartReceiveToFile(Path("bk000001"))) << midi.m_status.text;
  EXPECT_EQ(BlocksLeft(), 40u);
  const Bytes m = SysEx(20);
  ASSERT_TRUE(midi.SendExclusive(m.data(), static_cast<short>(m.size())));
  EXPECT_EQ(Poll(), 20u);
  ASSERT_TRUE(midi.StopReceiveToFile());
  EXPECT_EQ(ReadAll(Path("bk000001")), m);
}

TEST_F(MidiReceive, FailedStartReleasesEverythingAndClosesTheFile) {
  struct Case {
    const char* what;
    builtin::Faults faults;
    long allocsBeforeFailure;  // -1: memory does not run out
    MMRESULT result;           // 0: record 34
  } cases[] = {
      {"probe prepare refused", With([](auto& f) { f.inPrepare = {0, MMSYSERR_NOMEM}; }), -1, MMSYSERR_NOMEM},
      {"block prepare refused", With([](auto& f) { f.inPrepare = {10, MMSYSERR_ERROR}; }), -1, MMSYSERR_ERROR},
      {"probe add refused", With([](auto& f) { f.addBuffer = {0, MIDIERR_NOTREADY}; }), -1, MIDIERR_NOTREADY},
      {"block add refused", With([](auto& f) { f.addBuffer = {25, MMSYSERR_INVALPARAM}; }), -1, MMSYSERR_INVALPARAM},
      {"probe start refused", With([](auto& f) { f.start = {0, MMSYSERR_ERROR}; }), -1, MMSYSERR_ERROR},
      {"start refused", With([](auto& f) { f.start = {1, MIDIERR_NOTREADY}; }), -1, MIDIERR_NOTREADY},
      {"no memory for the probe", {}, 0, 0},
      {"no memory for block 20", {}, 20, 0},
  };
  ASSERT_NE(midi.OpenIn(kLoopback), 0);
  for (const auto& c : cases) {
    builtin::ScopedFaults faults(builtin::Device::Loopback, c.faults);
    vmx::SetGlobalAllocsBeforeFailure(c.allocsBeforeFailure);
    EXPECT_FALSE(midi.StartReceiveToFile(Path("bk000001"))) << c.what;
    vmx::SetGlobalAllocsBeforeFailure(-1);
    if (c.result) {
      EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kMciError)) << c.what;
      EXPECT_EQ(midi.m_status.text, DriverText(c.result)) << c.what;
    } else {
      EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kNoMemory)) << c.what;
    }
    EXPECT_EQ(BlocksLeft(), 0u) << c.what;
    EXPECT_TRUE(midi.m_inQueue.IsEmpty()) << c.what;
    EXPECT_FALSE(midi.m_recvFile.IsOpen()) << c.what;
    EXPECT_EQ(std::filesystem::file_size(Path("bk000001")), 0u) << c.what;
  }
  // The port is still good for a reception afterwards.
  EXPECT_TRUE(midi.StartReceiveToFile(Path("bk000001"))) << midi.m_status.text;
}

TEST_F(MidiReceive, FullDiskFailsTheWriteAndReceptionGoesOn) {
  StartOnRecorder();
  const Bytes big = SysEx(1024, 1), lost = SysEx(6, 2), later = SysEx(8, 3);
  Feed(Concat({big, lost}));
  BOOL ok = FALSE;
  {
    FileSizeLimit limit(1024);
    EXPECT_EQ(Poll(&ok), 1024u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Poll(&ok), 6u);
    EXPECT_FALSE(ok);
  }
  EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kFileAccessError));
  EXPECT_EQ(midi.m_status.text, "ディスクがいっぱいです");
  EXPECT_EQ(midi.m_inQueue.GetSize(), 40);
  Feed(later);
  EXPECT_EQ(Poll(&ok), 8u);
  EXPECT_TRUE(ok);
  // The block that could not be written is a hole: the stop says so again.
  EXPECT_FALSE(midi.StopReceiveToFile());
  EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kFileAccessError));
  EXPECT_EQ(midi.m_status.text, "ディスクがいっぱいです");
  EXPECT_EQ(ReadAll(Path("bk000001")), Concat({big, later}));
}

// A block refused back: it and the blocks behind it are still written, the
// next poll tells why the reception stopped, and nothing stays allocated.
TEST_F(MidiReceive, RefusedHandBackKeepsTheBlocksBytes) {
  builtin::ScopedFaults faults(builtin::Device::Loopback, With([](auto& f) { f.addBuffer = {41, MIDIERR_DISCONNECTED}; }));
  ASSERT_NE(midi.OpenIn(kLoopback), 0);
  ASSERT_NE(midi.OpenOut(kLoopback), 0);
  ASSERT_TRUE(midi.StartReceiveToFile(Path("bk000001"))) << midi.m_status.text;
  const Bytes m = SysEx(30), n = SysEx(20, 1);
  ASSERT_TRUE(midi.SendExclusive(m.data(), static_cast<short>(m.size())));
  ASSERT_TRUE(midi.SendExclusive(n.data(), static_cast<short>(n.size())));
  BOOL ok = FALSE;
  EXPECT_EQ(Poll(&ok), 30u);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(midi.m_status.IsSuccess());
  EXPECT_EQ(Poll(&ok), 20u);
  EXPECT_EQ(Poll(&ok), 0u);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kMciError));
  EXPECT_EQ(midi.m_status.text, DriverText(MIDIERR_DISCONNECTED));
  EXPECT_TRUE(midi.m_inQueue.IsEmpty());
  EXPECT_EQ(BlocksLeft(), 0u);
  EXPECT_FALSE(midi.StopReceiveToFile());
  EXPECT_EQ(ReadAll(Path("bk000001")), Concat({m, n}));
}

// A reception with a hole never ends in the success record.
TEST_F(MidiReceive, LossesMakeTheStopFail) {
  struct Case {
    const char* name;
    void (*lose)(vmx::midi::InputAssembler&);
    MessageRecord row;
    const char* text;
  };
  const Case cases[] = {
      {"bytes known lost", [](vmx::midi::InputAssembler& in) { in.CountLost(17); }, midi_msg::kBytesLost,
       "受信中に17バイトのデータが失われました"},
      {"an overrun", [](vmx::midi::InputAssembler& in) { in.CountOverrun(); }, midi_msg::kOverruns,
       "受信中にオーバーランが少なくとも1回起き、データが失われました"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartOnRecorder();
    c.lose(*m_rec->Input());
    Feed(SysEx(10));
    EXPECT_EQ(Poll(), 10u);
    EXPECT_FALSE(midi.StopReceiveToFile());
    EXPECT_TRUE(SameRow(midi.m_status.record, c.row));
    EXPECT_EQ(midi.m_status.text, c.text);
    // The next reception counts afresh.
    ASSERT_TRUE(midi.StartReceiveToFile(Path("bk000001")));
    EXPECT_TRUE(midi.StopReceiveToFile()) << midi.m_status.text;
    midi.CloseIn();
  }
}

}  // namespace
