// What a caller adds to a dump send: a pause after every message, progress
// per chunk, a stop between blocks; and the checks on their own.
#include "midi/DumpFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "status/StatusCatalogue.h"
#include "midi/MidiCatalogue.h"
#include "dump/Smf.h"
#include "platform/midi/Clock.h"
#include "platform/midi/OutputPump.h"
#include "tests/midi/SendReceiveFixture.h"

namespace {

using namespace vmx::test;
namespace dump = vmx::dump;

std::string FileErrorJp(int errOrCause, bool isCause = false) {
  return file_error_msg::ForCause(isCause ? errOrCause : CFileException::CauseFromErrno(errOrCause)).textJp;
}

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
    m_rec->Clear();
    ASSERT_TRUE(midi.SendFile(path)) << midi.m_status.text;
    const Bytes whole = Flatten(Longs());

    m_rec->Clear();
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

TEST_F(DumpFile, ProgressPerChunkAndStopsLeaveNoMessageOpen) {
  const Bytes m1 = SysEx(300, 1);
  const Bytes file = Concat({m1, SysEx(300, 2), SysEx(300, 3)});
  std::vector<std::uint64_t> progress;
  dump::Hooks hooks;
  hooks.progress = [&](std::uint64_t done) { progress.push_back(done); };
  std::uint64_t sent = 0;
  ASSERT_EQ(dump::Send(midi, file, hooks, &sent), dump::Result::Sent);
  EXPECT_EQ(progress, (std::vector<std::uint64_t>{256, 512, 768, 900}));
  EXPECT_EQ(sent, 900u);

  struct Case {
    const char* what;
    int stopsAfterFirstBlock;
    Bytes arrived;  // all of it, flattened
  } cases[] = {
      // The first block ends inside message 1: it is finished, nothing more.
      {"one stop", 1, m1},
      {"two stops", 2, Concat({Bytes(m1.begin(), m1.begin() + 256), {0xF7}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_rec->Clear();
    hooks.stops = [&] { return Longs().empty() ? 0 : c.stopsAfterFirstBlock; };
    EXPECT_EQ(dump::Send(midi, file, hooks, &sent), dump::Result::Stopped);
    EXPECT_EQ(Flatten(Longs()), c.arrived);
    EXPECT_EQ(sent, c.arrived.size());
    EXPECT_EQ(BlocksLeft(), 0u);
  }
}

// With a pause after each message, a stop that comes while a message goes or
// during the pause after it ends the send there: no further message goes, and
// the send counts as whole only when none was left.
TEST_F(DumpFile, AStopWithPausesEndsTheSendAfterTheMessageItCameWith) {
  const Bytes m1 = SysEx(20, 1), m2 = SysEx(20, 2), m3 = SysEx(20, 3);  // all in one chunk
  const Bytes file = Concat({m1, m2, m3});
  struct Case {
    const char* what;
    bool inPause;  // else while the message's block goes
    std::size_t after;  // messages out when the stop comes
    dump::Result result;
  } cases[] = {
      {"during the pause after the first", true, 1, dump::Result::Stopped},
      {"while the first goes", false, 1, dump::Result::Stopped},
      {"during the pause after the last", true, 3, dump::Result::Sent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_rec->Clear();
    int stops = 0;
    dump::Hooks hooks;
    hooks.afterMessage = [&] {
      if (c.inPause && Longs().size() == c.after) stops = 1;
    };
    hooks.stops = [&] {
      if (!c.inPause && Longs().size() == c.after) stops = 1;
      return stops;
    };
    std::uint64_t sent = 0;
    EXPECT_EQ(dump::Send(midi, file, hooks, &sent), c.result);
    const Bytes expected(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(20 * c.after));
    EXPECT_EQ(Flatten(Longs()), expected);
    EXPECT_EQ(sent, expected.size());
  }
}

TEST_F(DumpFile, LoadRefusesWhatCannotBeAWholeDumpAndSendsNothing) {
  const std::string big = Path("big");
  WriteFile("big", {0xF0});
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(dump::kMaxFileBytes + 1)), 0);  // sparse
  struct Case {
    const char* what;
    std::string path;
    MessageRecord row;
    std::string text;
  } cases[] = {
      {"missing", Path("nowhere.blk"), midi_msg::kFileOpenError, "ファイルが見つかりません"},
      {"empty", WriteFile("empty", {}), midi_msg::kFileEmpty, midi_msg::kFileEmpty.textJp},
      {"F7 first", WriteFile("f7", {0xF7, 0xF0}), midi_msg::kFileNotF0, midi_msg::kFileNotF0.textJp},
      {"a directory", Path(""), midi_msg::kFileOpenError, FileErrorJp(EISDIR)},
      {"a device", "/dev/zero", midi_msg::kFileOpenError, FileErrorJp(CFileException::badPath, true)},
      {"over 256 MiB", big, midi_msg::kFileTooLarge, midi_msg::kFileTooLarge.textJp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatusRecord status;
    dump::Loaded loaded;
    EXPECT_EQ(dump::Load(c.path, loaded, status), dump::LoadResult::Failed);
    EXPECT_TRUE(SameRow(status.record, c.row)) << "id " << status.record.id;
    EXPECT_EQ(status.text, c.text);
  }
  StatusRecord status;
  dump::Loaded loaded;
  EXPECT_EQ(dump::Load(WriteFile("ok", SysEx(10)), loaded, status), dump::LoadResult::Loaded);
  EXPECT_EQ(loaded.bytes, SysEx(10));
  EXPECT_TRUE(Longs().empty());
}

// A FIFO is opened without waiting for its writer and read to its end.
TEST_F(DumpFile, AFifoIsReadWholeOnceItsWriterComes) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Bytes dump = Concat({SysEx(70000, 1), SysEx(5, 2)});  // more than a pipe holds
  std::thread writer([&] {
    // The writer comes once the reader has the FIFO open: before that a
    // writer that does not wait finds no reader (ENXIO).
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         fd < 0 && errno == ENXIO && std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    }
    if (fd < 0) fd = ::open(fifo.c_str(), O_WRONLY);  // no sign came: meet the reader as it is
    else ::fcntl(fd, F_SETFL, 0);
    if (fd < 0) return;
    for (std::size_t at = 0; at < dump.size();) {
      const ssize_t n = ::write(fd, dump.data() + at, dump.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  StatusRecord status;
  dump::Loaded loaded;
  EXPECT_EQ(dump::Load(fifo, loaded, status), dump::LoadResult::Loaded) << status.text;
  writer.join();
  EXPECT_EQ(loaded.bytes, dump);
}

// The file is sent as it was read; a change meanwhile is told, never called sent.
TEST_F(DumpFile, AFileTruncatedDuringTheSendIsReported) {
  const Bytes dump = SysEx(20000, 1);
  const std::string path = WriteFile("dump.syx", dump);
  dump::Hooks hooks;
  hooks.progress = [&](std::uint64_t done) {
    if (done == 256) {
      ASSERT_EQ(::truncate(path.c_str(), 6656), 0);
    }
  };
  EXPECT_EQ(dump::Send(midi, path, hooks), dump::Result::Failed);
  EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kFileChangedDuringSend));
  EXPECT_EQ(Flatten(Longs()), dump);
}

// An output paced as a system port is, on a fake clock, that notes when
// each byte is handed on.
class TimedOutput : public vmx::midi::Driver {
 public:
  struct Byte {
    BYTE value;
    std::chrono::microseconds at;
  };
  TimedOutput(vmx::midi::Clock& clock, std::shared_ptr<std::vector<Byte>> bytes) : m_clock(clock), m_bytes(bytes) {}
  std::vector<std::string> OutputNames() override { return {"Timed"}; }
  std::vector<std::string> InputNames() override { return {}; }
  MMRESULT OpenOutput(std::size_t, std::unique_ptr<vmx::midi::OutputConnection>& out) override {
    out = std::make_unique<vmx::midi::OutputPump>(std::make_unique<Sink>(m_clock, m_bytes),
                                                  vmx::midi::PumpConfig{.bytesPerSecond = 1000, .clock = &m_clock});
    return MMSYSERR_NOERROR;
  }
  MMRESULT OpenInput(std::size_t, std::unique_ptr<vmx::midi::InputConnection>&) override { return MMSYSERR_BADDEVICEID; }

 private:
  class Sink : public vmx::midi::OutputSink {
   public:
    Sink(vmx::midi::Clock& clock, std::shared_ptr<std::vector<Byte>> bytes) : m_clock(clock), m_bytes(bytes) {}
    std::size_t MaxPiece() const override { return 1; }  // a time for every byte
    MMRESULT Write(std::span<const BYTE> bytes, Kind) override {
      for (BYTE b : bytes)
        m_bytes->push_back({b, std::chrono::duration_cast<std::chrono::microseconds>(m_clock.Now())});
      return MMSYSERR_NOERROR;
    }

   private:
    vmx::midi::Clock& m_clock;
    std::shared_ptr<std::vector<Byte>> m_bytes;
  };
  vmx::midi::Clock& m_clock;
  std::shared_ptr<std::vector<Byte>> m_bytes;
};

// A MIDI file at 1000 bytes a second (a byte a millisecond): A (20 bytes) at
// 0, B (20) at 5 ms, C (10) at 200 ms. Each waits its gap once the one before
// is out, so no output (one that times a message by its first byte, or JACK
// by its last) brings two closer than the file has them. (The pacer makes
// up a short idle cable as it makes up a late wake-up: B's first bytes go
// together, at its time.)
TEST_F(DumpFile, AMidiFilesMessagesKeepTheirGapsAndNeverOutrunThePace) {
  using namespace std::chrono_literals;
  using Us = std::chrono::microseconds;
  const Bytes a = SysEx(20, 1), b = SysEx(20, 2), c = SysEx(10, 3);
  dump::Outgoing outgoing;
  StatusRecord status;
  ASSERT_TRUE(dump::MakeOutgoing(dump::WriteSmf({{0, a}, {5000, b}, {200000, c}}), nullptr, outgoing, status));
  struct Case {
    const char* what;
    Us interval;  // the pause after each message
    std::size_t stopInWait;  // a stop is asked for while this wait (from 1) goes on; 0: none
    std::vector<Us> starts;  // when each message's first byte was handed on
  } cases[] = {
      {"gaps and pace", 0us, 0, {1ms, 25ms, 236ms}},
      // A pause longer than a gap holds the next message back; a longer gap
      // is not lengthened by it.
      {"with a pause of 50 ms after each message", 50ms, 0, {1ms, 71ms, 286ms}},
      {"a stop while waiting for C", 0us, 2, {1ms, 25ms}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    vmx::midi::FakeClock clock;
    const vmx::midi::ScopedClock scoped(clock);
    auto bytes = std::make_shared<std::vector<TimedOutput::Byte>>();
    midi.CloseOut();
    vmx::midi::InstallSystemDriver(std::make_unique<TimedOutput>(clock, bytes));
    ASSERT_NE(midi.OpenOut(0), 0);
    int stops = 0;
    std::vector<Us> waits;
    dump::Hooks hooks;
    hooks.stops = [&] { return stops; };
    if (k.interval > 0us) hooks.afterMessage = [&] { clock.Advance(k.interval); };
    hooks.wait = [&](vmx::midi::Clock::Duration d) {
      waits.push_back(std::chrono::duration_cast<Us>(d));
      if (waits.size() == k.stopInWait) stops = 1;
      else clock.Advance(d);
    };
    std::uint64_t sent = 0;
    const dump::Result r = dump::Send(midi, outgoing, hooks, &sent);
    midi.CloseOut();
    EXPECT_EQ(r, k.stopInWait ? dump::Result::Stopped : dump::Result::Sent);

    Bytes got;
    std::vector<Us> starts;
    for (std::size_t i = 0; i < bytes->size(); ++i) {
      got.push_back((*bytes)[i].value);
      if ((*bytes)[i].value == 0xF0) starts.push_back((*bytes)[i].at);
      // Never faster than the pace: by any time, no more bytes than a
      // millisecond each since the send began.
      EXPECT_GE((*bytes)[i].at, Us((i + 1) * 1000)) << "byte " << i;
    }
    EXPECT_EQ(starts, k.starts);
    EXPECT_EQ(got, k.stopInWait ? Concat({a, b}) : Concat({a, b, c}));
    EXPECT_EQ(sent, got.size());
    EXPECT_EQ(waits.size(), k.interval > 0us ? 1u : 2u) << "the pause covers B's gap";
  }
}

// Twenty minutes of silence in a song would hold the send (and the window)
// for as long: the wait is held to the longest pause the settings take.
TEST_F(DumpFile, AGapOverTenMinutesWaitsTenMinutes) {
  dump::Outgoing outgoing;
  StatusRecord status;
  ASSERT_TRUE(dump::MakeOutgoing(dump::WriteSmf({{0, SysEx(10, 1)}, {20ull * 60 * 1000000, SysEx(10, 2)}}), nullptr,
                                 outgoing, status));
  std::vector<vmx::midi::Clock::Duration> waits;
  dump::Hooks hooks;
  hooks.wait = [&](vmx::midi::Clock::Duration d) { waits.push_back(d); };
  EXPECT_EQ(dump::Send(midi, outgoing, hooks), dump::Result::Sent);
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_LE(waits[0], std::chrono::minutes(10));
  EXPECT_GT(waits[0], std::chrono::minutes(10) - std::chrono::seconds(1));
  EXPECT_EQ(Flatten(Longs()), Concat({SysEx(10, 1), SysEx(10, 2)}));
}

}  // namespace
