// The terminal's sender hands the driver exactly the blocks SendFile hands it,
// and with an interval splits them only after an F7, waiting there.
#include "cli/DumpSender.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "midi/Midi.h"
#include "platform/midi/MidiTesting.h"
#include "tests/support/RecordingMidi.h"

namespace vmx::cli {
namespace {

using test::Bytes;

Bytes Message(std::size_t size, BYTE seed) {
  Bytes m(size);
  m.front() = 0xF0;
  for (std::size_t i = 1; i + 1 < size; ++i) m[i] = static_cast<BYTE>((seed + i * 7) & 0x7F);
  m.back() = 0xF7;
  return m;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes Flatten(const std::vector<Bytes>& blocks) {
  Bytes all;
  for (const Bytes& b : blocks) all.insert(all.end(), b.begin(), b.end());
  return all;
}

class DumpSenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VELMORAX_MIDI_RATE", "0", 1);
    recorder_ = std::make_unique<test::RecordingMidi>();
    ASSERT_NE(midi_.OpenOut(test::kRecorder), 0) << midi_.m_status.text;
    path_ = (std::filesystem::temp_directory_path() / ("vmx-dump-" + std::to_string(::getpid()))).string();
  }
  void TearDown() override {
    midi_.CloseOut();
    midi::InstallSystemDriver(nullptr);
    std::filesystem::remove(path_);
  }
  void WriteDump(const Bytes& b) {
    std::ofstream f(path_, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  std::vector<Bytes> ViaSendFile() {
    recorder_->Clear();
    EXPECT_TRUE(midi_.SendFile(path_)) << midi_.m_status.text;
    return recorder_->Longs();
  }
  std::vector<Bytes> ViaSender(unsigned interval, int& waits) {
    recorder_->Clear();
    DumpSender::Hooks hooks;
    hooks.wait = [&](unsigned ms) {
      EXPECT_EQ(ms, interval);
      ++waits;
    };
    DumpSender sender(midi_, interval, hooks);
    EXPECT_EQ(sender.Send(path_), DumpSender::Result::Sent) << midi_.m_status.text;
    return recorder_->Longs();
  }

  std::unique_ptr<test::RecordingMidi> recorder_;
  CMidi midi_;
  std::string path_;
};

TEST_F(DumpSenderTest, SameBlocksAsSendFileAndWithAnIntervalTheSameBytesSplitAfterEachF7) {
  const Bytes junk = {0x00, 0x11, 0x22};
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"one 300-byte message", Message(300, 1)},
      {"junk between two messages in one chunk", Join({Message(20, 2), junk, Message(30, 3), Message(10, 4)})},
      {"junk after the second F7 of a chunk", Join({Message(20, 5), Message(20, 6), junk, Message(300, 7)})},
      {"F7 as the last byte of a chunk", Join({Message(256, 8), Message(100, 9)})},
      {"no F7 at all", Bytes(700, 0x10)},
      {"many short messages", [] {
         Bytes b;
         for (int i = 0; i < 200; ++i) {
           Bytes m = Message(6 + i % 5, static_cast<BYTE>(i));
           b.insert(b.end(), m.begin(), m.end());
         }
         return b;
       }()},
  };
  cases[4].file.front() = 0xF0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDump(c.file);
    const std::vector<Bytes> reference = ViaSendFile();
    int waits = 0;
    EXPECT_EQ(ViaSender(0, waits), reference);
    EXPECT_EQ(waits, 0);

    const std::vector<Bytes> split = ViaSender(5, waits);
    EXPECT_EQ(Flatten(split), Flatten(reference));
    int ends = 0;
    for (const Bytes& b : split) {
      ASSERT_FALSE(b.empty());
      for (std::size_t i = 0; i + 1 < b.size(); ++i) EXPECT_NE(b[i], 0xF7) << "an F7 inside a block";
      ends += b.back() == 0xF7;
    }
    EXPECT_EQ(waits, ends);
  }
}

TEST_F(DumpSenderTest, ChecksGiveSendFilesRows) {
  StatusRecord status;
  std::uint64_t size = 0;
  EXPECT_FALSE(CheckDumpFile(path_ + ".missing", status, size));
  EXPECT_EQ(status.text, "ファイルが見つかりません");
  WriteDump({});
  EXPECT_FALSE(CheckDumpFile(path_, status, size));
  EXPECT_EQ(status.record.id, 22);
  WriteDump({0xF7, 0xF0});
  EXPECT_FALSE(CheckDumpFile(path_, status, size));
  EXPECT_EQ(status.record.id, 24);
  WriteDump(Message(10, 0));
  EXPECT_TRUE(CheckDumpFile(path_, status, size));
  EXPECT_EQ(size, 10u);
  EXPECT_TRUE(recorder_->Longs().empty());  // checking sends nothing
}

}  // namespace
}  // namespace vmx::cli
