// What a caller adds to a dump send: a pause after every message, progress
// per chunk, a stop between blocks; and the checks on their own.
#include "midi/DumpFile.h"

#include "midi/MidiCatalogue.h"
#include "tests/midi/SendReceiveFixture.h"

namespace {

using namespace vmx::test;
namespace dump = vmx::dump;

class DumpFile : public MidiFixture {
 protected:
  void SetUp() override {
    MidiFixture::SetUp();
    ASSERT_NE(midi.OpenOut(kRecorder), 0);
  }
  static Bytes Flatten(const std::vector<Bytes>& blocks) {
    Bytes all;
    for (const Bytes& b : blocks) all.insert(all.end(), b.begin(), b.end());
    return all;
  }
};

TEST_F(DumpFile, WithAPauseEveryMessageGoesOnItsOwnAndTheSameBytesAreSent) {
  const Bytes junk = {0x00, 0x11, 0x22};
  Bytes noF7(700, 0x10);
  noF7.front() = 0xF0;
  Bytes many;
  for (int i = 0; i < 200; ++i) many = Concat({many, SysEx(6 + i % 5, static_cast<BYTE>(i))});
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"one 300-byte message", SysEx(300, 1)},
      {"junk between two messages in one chunk", Concat({SysEx(20, 2), junk, SysEx(30, 3), SysEx(10, 4)})},
      {"junk after the second F7 of a chunk", Concat({SysEx(20, 5), SysEx(20, 6), junk, SysEx(300, 7)})},
      {"F7 as the last byte of a chunk", Concat({SysEx(256, 8), SysEx(100, 9)})},
      {"no F7 at all", noF7},
      {"many short messages, across chunks", many},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile("dump.syx", c.file);
    rec_->Clear();
    ASSERT_TRUE(midi.SendFile(path)) << midi.m_status.text;
    const Bytes whole = Flatten(Longs());

    rec_->Clear();
    int pauses = 0;
    dump::Hooks hooks;
    hooks.afterMessage = [&] { ++pauses; };
    ASSERT_EQ(dump::Send(midi, path, hooks), dump::Result::Sent) << midi.m_status.text;
    const std::vector<Bytes> split = Longs();
    EXPECT_EQ(Flatten(split), whole);
    int ends = 0;
    for (const Bytes& b : split) {
      ASSERT_FALSE(b.empty());
      ASSERT_LE(b.size(), dump::kChunkBytes);
      for (std::size_t i = 0; i + 1 < b.size(); ++i) EXPECT_NE(b[i], 0xF7) << "an F7 inside a block";
      ends += b.back() == 0xF7;
    }
    EXPECT_EQ(pauses, ends);
  }
}

TEST_F(DumpFile, ProgressPerChunkAndAStopEndsTheSendAfterTheBlockUnderWay) {
  const std::string path = WriteFile("dump.syx", Concat({SysEx(300, 1), SysEx(300, 2)}));
  std::vector<std::uint64_t> progress;
  dump::Hooks hooks;
  hooks.progress = [&](std::uint64_t done) { progress.push_back(done); };
  ASSERT_EQ(dump::Send(midi, path, hooks), dump::Result::Sent);
  EXPECT_EQ(progress, (std::vector<std::uint64_t>{256, 512, 600}));

  rec_->Clear();
  progress.clear();
  hooks.stop = [&] { return Longs().size() == 2; };
  EXPECT_EQ(dump::Send(midi, path, hooks), dump::Result::Stopped);
  EXPECT_EQ(Longs().size(), 2u);
  EXPECT_EQ(progress, (std::vector<std::uint64_t>{256}));
  EXPECT_EQ(BlocksLeft(), 0u);
}

TEST_F(DumpFile, ChecksSendNothingAndGiveTheRowsOfTheSend) {
  struct Case {
    const char* what;
    std::string path;
    MessageRecord row;
    std::string text;
  } cases[] = {
      {"missing", Path("nowhere.blk"), midi_msg::kFileOpenError, "ファイルが見つかりません"},
      {"empty", WriteFile("empty", {}), midi_msg::kFileEmpty, midi_msg::kFileEmpty.textJp},
      {"F7 first", WriteFile("f7", {0xF7, 0xF0}), midi_msg::kFileNotF0, midi_msg::kFileNotF0.textJp},
  };
  for (const Case& c : cases) {
    StatusRecord status;
    std::uint64_t size = 0;
    EXPECT_FALSE(dump::CheckFile(c.path, status, size)) << c.what;
    EXPECT_TRUE(SameRow(status.record, c.row)) << c.what << ": id " << status.record.id;
    EXPECT_EQ(status.text, c.text) << c.what;
  }
  StatusRecord status;
  std::uint64_t size = 0;
  EXPECT_TRUE(dump::CheckFile(WriteFile("ok", SysEx(10)), status, size));
  EXPECT_EQ(size, 10u);
  EXPECT_TRUE(Longs().empty());
}

}  // namespace
