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

TEST_F(MidiReceive, ShortMessagesAreWrittenOnePerPollInArrivalOrder) {
  StartOnRecorder();
  const Bytes a = SysEx(6, 1), b = SysEx(11, 2), c = SysEx(6, 3);
  Feed(Concat({a, b, c}));
  EXPECT_EQ(Poll(), 6u);
  EXPECT_EQ(ReadFile(Path("bk000001")), a);
  EXPECT_EQ(Poll(), 11u);
  EXPECT_EQ(Poll(), 6u);
  EXPECT_EQ(Poll(), 0u);
  EXPECT_EQ(ReadFile(Path("bk000001")), Concat({a, b, c}));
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
  EXPECT_EQ(ReadFile(Path("bk000001")), m);
}

// Nothing that reached the program is thrown away at STOP: completed blocks
// not yet polled, a message still arriving, and what the driver held staged
// while all forty blocks waited.
TEST_F(MidiReceive, StopWritesEverythingWaiting) {
  StartOnRecorder();
  Bytes sent;
  for (int i = 0; i < 45; ++i) sent = Concat({sent, SysEx(6 + i, static_cast<BYTE>(i))});
  const Bytes partial{0xF0, 0x7D, 0x01, 0x02};
  sent = Concat({sent, partial});
  Feed(sent);
  EXPECT_EQ(Poll(), 6u);
  EXPECT_TRUE(midi.StopReceiveToFile()) << midi.m_status.text;
  EXPECT_EQ(ReadFile(Path("bk000001")), sent);
  EXPECT_FALSE(midi.m_recvFile.IsOpen());
  EXPECT_TRUE(midi.m_inQueue.IsEmpty());
  EXPECT_EQ(BlocksLeft(), 0u);
  EXPECT_EQ(midi.GetLostBytes(), 0u);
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
  EXPECT_EQ(ReadFile(Path("bk000001")), m);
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
  ASSERT_TRUE(midi.StopReceiveToFile());
  EXPECT_EQ(ReadFile(Path("bk000001")), Concat({big, later}));
}

// The port going away: the block taken is still written, the reception stops
// with the driver's reason, and nothing stays allocated.
TEST_F(MidiReceive, RefusedHandBackKeepsTheBlocksBytes) {
  builtin::ScopedFaults faults(builtin::Device::Loopback, With([](auto& f) { f.addBuffer = {41, MIDIERR_DISCONNECTED}; }));
  ASSERT_NE(midi.OpenIn(kLoopback), 0);
  ASSERT_NE(midi.OpenOut(kLoopback), 0);
  ASSERT_TRUE(midi.StartReceiveToFile(Path("bk000001"))) << midi.m_status.text;
  const Bytes m = SysEx(30);
  ASSERT_TRUE(midi.SendExclusive(m.data(), static_cast<short>(m.size())));
  BOOL ok = FALSE;
  EXPECT_EQ(Poll(&ok), 30u);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kMciError));
  EXPECT_EQ(midi.m_status.text, DriverText(MIDIERR_DISCONNECTED));
  EXPECT_TRUE(midi.m_inQueue.IsEmpty());
  EXPECT_EQ(BlocksLeft(), 0u);
  ASSERT_TRUE(midi.StopReceiveToFile());
  EXPECT_EQ(ReadFile(Path("bk000001")), m);
}

TEST_F(MidiReceive, LostBytesAreVisible) {
  EXPECT_EQ(midi.GetLostBytes(), 0u);
  StartOnRecorder();
  rec_->input->CountLost(17);
  EXPECT_EQ(midi.GetLostBytes(), 17u);
}

}  // namespace
