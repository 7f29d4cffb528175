#include "midi/MidiCatalogue.h"
#include "tests/midi/SendReceiveFixture.h"

namespace {

using namespace vmx::test;
namespace builtin = vmx::midi::builtin;

class MidiSend : public MidiFixture {};

TEST_F(MidiSend, LongMessageGoesIn256BytePieces) {
  ASSERT_NE(midi.OpenOut(kRecorder), 0);
  const Bytes message = SysEx(300);
  ASSERT_TRUE(midi.SendFile(WriteFile("dump.syx", message))) << midi.m_status.text;
  const auto longs = Longs();
  ASSERT_EQ(longs.size(), 2u);
  EXPECT_EQ(longs[0], Bytes(message.begin(), message.begin() + 256));
  EXPECT_EQ(longs[1], Bytes(message.begin() + 256, message.end()));
  EXPECT_TRUE(midi.m_status.IsSuccess());
  EXPECT_EQ(BlocksLeft(), 0u);
}

// Bytes between an F7 and the next F0 are not sent, wherever the 256-byte
// chunks fall; every message is, whole, in the chunks' blocks.
TEST_F(MidiSend, ChunkCuts) {
  const Bytes a = SysEx(10, 1), b = SysEx(12, 2), c = SysEx(8, 3);
  const Bytes junk{0x00, 0x41, 0x10};
  const Bytes exact = SysEx(256, 4);
  const Bytes first = SysEx(250, 5);  // with junk after it, fills the first chunk exactly
  const Bytes across = SysEx(300, 7);
  struct Case {
    const char* what;
    Bytes file;
    std::vector<Bytes> sent;
  } cases[] = {
      {"messages back to back go as one block", Concat({a, b}), {Concat({a, b})}},
      {"junk between two messages is skipped, both are sent", Concat({a, junk, b}), {a, b}},
      {"junk, message, junk, message", Concat({a, junk, b, junk, c}), {a, b, c}},
      {"junk to the chunk's end is not sent", Concat({a, junk}), {a}},
      {"junk after a later F7 of the chunk", Concat({a, b, junk, c}), {Concat({a, b}), c}},
      {"F7 as the chunk's last byte", exact, {exact}},
      {"no F7 at all", Bytes{0xF0, 0x01, 0x02, 0x03}, {Bytes{0xF0, 0x01, 0x02, 0x03}}},
      {"reading goes on with the next chunk", Concat({first, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, b}), {first, b}},
      // 20 junk bytes after a message ending 10 bytes before the chunk's end.
      {"junk across a chunk boundary", Concat({SysEx(246, 6), Bytes(20, 0x11), b}), {SysEx(246, 6), b}},
      {"a message across a chunk boundary, then junk",
       Concat({across, junk, c}),
       {Bytes(across.begin(), across.begin() + 256), Concat({Bytes(across.begin() + 256, across.end())}), c}},
      {"a whole chunk of junk", Concat({a, Bytes(600, 0x22), b}), {a, b}},
  };
  ASSERT_NE(midi.OpenOut(kRecorder), 0);
  for (const auto& c : cases) {
    m_rec->Clear();
    EXPECT_TRUE(midi.SendFile(WriteFile("dump.syx", c.file))) << c.what;
    EXPECT_EQ(Longs(), c.sent) << c.what;
  }
}

TEST_F(MidiSend, FileChecksComeBeforeThePort) {
  struct Case {
    const char* what;
    bool openPort;
    std::string path;
    MessageRecord row;
    std::string text;
  } cases[] = {
      {"empty file, no port", false, WriteFile("empty", {}), midi_msg::kFileEmpty, midi_msg::kFileEmpty.textJp},
      {"F7 first", true, WriteFile("f7", {0xF7, 0xF0, 0xF7}), midi_msg::kFileNotF0, midi_msg::kFileNotF0.textJp},
      {"missing file", true, Path("nowhere.blk"), midi_msg::kFileOpenError, "ファイルが見つかりません"},
      {"valid file, no port", false, WriteFile("ok", SysEx(20)), midi_msg::kSendNotOpen,
       midi_msg::kSendNotOpen.textJp},
  };
  for (const auto& c : cases) {
    if (c.openPort) {
      ASSERT_NE(midi.OpenOut(kRecorder), 0);
    } else {
      midi.CloseOut();
    }
    EXPECT_FALSE(midi.SendFile(c.path)) << c.what;
    EXPECT_TRUE(SameRow(midi.m_status.record, c.row)) << c.what << ": id " << midi.m_status.record.id;
    EXPECT_EQ(midi.m_status.text, c.text) << c.what;
  }
  EXPECT_TRUE(Longs().empty());
}

TEST_F(MidiSend, NoGlobalMemoryGivesRecord34) {
  ASSERT_NE(midi.OpenOut(kRecorder), 0);
  const Bytes dump = Concat({SysEx(200), SysEx(200)});
  vmx::SetGlobalAllocsBeforeFailure(1);  // the first block goes, the second finds no memory
  EXPECT_FALSE(midi.SendFile(WriteFile("dump.syx", dump)));
  EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kNoMemory));
  EXPECT_EQ(Longs().size(), 1u) << "blocks already sent stay sent";
  EXPECT_EQ(BlocksLeft(), 0u);
}

TEST_F(MidiSend, RefusedCallsGiveRecord26WithTheDriversText) {
  struct Case {
    const char* what;
    builtin::Faults faults;
  } cases[] = {
      {"prepare", With([](auto& f) { f.outPrepare = {0, MMSYSERR_NOMEM}; })},
      {"long message", With([](auto& f) { f.longMsg = {0, MIDIERR_NOTREADY}; })},
  };
  const std::string path = WriteFile("dump.syx", SysEx(100));
  for (const auto& c : cases) {
    builtin::ScopedFaults faults(builtin::Device::Loopback, c.faults);
    ASSERT_NE(midi.OpenOut(kLoopback), 0);
    EXPECT_FALSE(midi.SendFile(path)) << c.what;
    EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kMciError)) << c.what;
    const MMRESULT r = c.faults.outPrepare.after == 0 ? c.faults.outPrepare.result : c.faults.longMsg.result;
    EXPECT_EQ(midi.m_status.text, DriverText(r)) << c.what;
    EXPECT_EQ(BlocksLeft(), 0u) << c.what;
    midi.CloseOut();
  }
}

// A block that never reached the port is no success, though the driver is done with it.
TEST_F(MidiSend, PortVanishingDuringTheSendFails) {
  builtin::ScopedFaults faults(builtin::Device::Loopback, With([](auto& f) { f.vanishAfterBytes = 300; }));
  ASSERT_NE(midi.OpenOut(kLoopback), 0);
  EXPECT_FALSE(midi.SendFile(WriteFile("dump.syx", SysEx(1000))));
  EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kMciError));
  EXPECT_EQ(midi.m_status.text, DriverText(MIDIERR_DISCONNECTED));
  EXPECT_EQ(BlocksLeft(), 0u);
}

TEST_F(MidiSend, FindExclusiveEndLooksAtValidBytesOnly) {
  const BYTE chunk[] = {0xF0, 0x01, 0xF7, 0xF0, 0xF7};
  EXPECT_EQ(CMidi::FindExclusiveEnd(chunk, 5), 3);
  EXPECT_EQ(CMidi::FindExclusiveEnd(chunk, 2), 0);
  EXPECT_EQ(CMidi::FindExclusiveEnd(chunk + 3, 2), 2);
}

// The dump arrives unchanged at the other end of the built-in cable.
TEST_F(MidiSend, DumpArrivesThroughTheLoopback) {
  ASSERT_NE(midi.OpenOut(kLoopback), 0);
  CMidi receiver;
  ASSERT_NE(receiver.OpenIn(kLoopback), 0);
  ASSERT_TRUE(receiver.StartReceiveToFile(Path("received")));
  const Bytes dump = Concat({SysEx(6), SysEx(700, 1), SysEx(30, 2)});
  ASSERT_TRUE(midi.SendFile(WriteFile("dump.syx", dump))) << midi.m_status.text;
  // SendFile returns once the last block has left; the loopback delivers it by then.
  ASSERT_TRUE(receiver.StopReceiveToFile());
  receiver.CloseIn();
  EXPECT_EQ(ReadAll(Path("received")), dump);
}

}  // namespace
