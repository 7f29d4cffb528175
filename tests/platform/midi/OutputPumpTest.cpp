#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "platform/midi/OutputPump.h"

namespace {

using namespace std::chrono_literals;
using vmx::midi::Clock;
using vmx::midi::FakeClock;
using vmx::midi::OutputPump;
using vmx::midi::OutputSink;
using Bytes = std::vector<BYTE>;

struct Handed {
  Clock::Duration at;
  Bytes bytes;
  OutputSink::Kind kind;
  bool headerDoneAlready;
  std::thread::id thread;
};

// Records what the pump hands on, when (on the fake clock), and whether the
// watched header was already flagged done at that moment.
class RecordingSink : public OutputSink {
 public:
  RecordingSink(Clock& clock, std::size_t maxPiece, std::size_t failAfter = SIZE_MAX)
      : m_clock(clock), m_maxPiece(maxPiece), m_failAfter(failAfter) {}
  std::size_t MaxPiece() const override { return m_maxPiece; }
  MMRESULT Write(std::span<const BYTE> bytes, Kind kind) override {
    if (gate.valid()) gate.wait();
    std::lock_guard lock(mutex);
    return Record(bytes, kind);
  }
  // Takes up to `room` bytes at once (then room is used up), none while refuseNow says so.
  MMRESULT WriteNow(std::span<const BYTE> bytes, Kind kind, std::size_t& taken) override {
    std::lock_guard lock(mutex);
    taken = 0;
    if (refuseNow && refuseNow()) return MMSYSERR_NOERROR;
    taken = std::min(room, bytes.size());
    if (kind == Kind::Channel && taken < bytes.size()) taken = 0;
    if (taken == 0) return MMSYSERR_NOERROR;
    room -= taken;
    const MMRESULT r = Record(bytes.first(taken), kind);
    if (r) taken = 0;
    return r;
  }
  std::mutex mutex;
  std::vector<Handed> writes;
  const MIDIHDR* watched = nullptr;
  std::shared_future<void> gate;  // when set, every write waits for it
  std::size_t room = 0;           // what WriteNow takes; by default nothing
  std::function<bool()> refuseNow;

 private:
  MMRESULT Record(std::span<const BYTE> bytes, Kind kind) {
    if (m_handed + bytes.size() > m_failAfter) return MIDIERR_DISCONNECTED;
    m_handed += bytes.size();
    const bool done = watched && (watched->dwFlags.load() & MHDR_DONE);
    writes.push_back({m_clock.Now(), Bytes(bytes.begin(), bytes.end()), kind, done, std::this_thread::get_id()});
    return MMSYSERR_NOERROR;
  }

  Clock& m_clock;
  std::size_t m_maxPiece, m_failAfter, m_handed = 0;
};

struct Block {
  explicit Block(const Bytes& b) : data(b.begin(), b.end()) {
    header.lpData = data.data();
    header.dwBufferLength = static_cast<DWORD>(data.size());
    header.dwFlags = MHDR_PREPARED | MHDR_INQUEUE;
  }
  std::vector<char> data;
  MIDIHDR header;
};

Bytes Dump(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>(i & 0x7F);
  b.front() = 0xF0;
  b.back() = 0xF7;
  return b;
}

// Whether or not the port takes bytes at once, the pace holds.
class CablePace : public testing::TestWithParam<std::size_t> {};
INSTANTIATE_TEST_SUITE_P(OutputPump, CablePace, testing::Values(0, SIZE_MAX));

TEST_P(CablePace, HoldsForEveryPieceAndDoneComesAfterTheLastByte) {
  FakeClock clock;
  auto owned = std::make_unique<RecordingSink>(clock, 64);
  RecordingSink& sink = *owned;
  sink.room = GetParam();
  Block block(Dump(1000));
  sink.watched = &block.header;
  OutputPump pump(std::move(owned), {.bytesPerSecond = 3125, .clock = &clock});  // owns the sink
  ASSERT_EQ(pump.SendLong(&block.header), MMSYSERR_NOERROR);
  midiWaitHeaderDone(&block.header);
  EXPECT_EQ(block.header.dwFlags.load(), MHDR_PREPARED | MHDR_DONE);
  EXPECT_EQ(block.header.dwBytesRecorded, 1000u);
  Bytes joined;
  for (const Handed& w : sink.writes) {
    EXPECT_LE(w.bytes.size(), 64u);
    joined.insert(joined.end(), w.bytes.begin(), w.bytes.end());
    // 320 µs a byte: by the time a piece is handed on, every byte so far has had its time.
    EXPECT_GE(w.at, std::chrono::microseconds(320) * joined.size()) << "after " << joined.size() << " bytes";
    EXPECT_FALSE(w.headerDoneAlready);
  }
  EXPECT_EQ(joined, Dump(1000));
  EXPECT_EQ(sink.writes.back().at, 320ms);  // and no slower than the pace on a clock that costs nothing
}

TEST(OutputPump, ShortMessagesKeepTheirPlaceBetweenLongOnesAndAreNeverSplit) {
  FakeClock clock;
  auto owned = std::make_unique<RecordingSink>(clock, 2);
  RecordingSink& sink = *owned;
  Block a(Bytes{0xF0, 0x01, 0x02, 0xF7}), b(Bytes{0xF0, 0x03, 0xF7});
  OutputPump pump(std::move(owned), {.bytesPerSecond = 0, .clock = &clock});
  pump.SendLong(&a.header);
  pump.SendShort(0x00543C90);
  pump.SendShort(0x000005C1);
  pump.SendLong(&b.header);
  EXPECT_EQ(pump.SendShort(0x00000005), MMSYSERR_INVALPARAM);  // no status byte
  pump.Drain();
  using K = OutputSink::Kind;
  std::vector<std::pair<Bytes, K>> got;
  for (const Handed& w : sink.writes) got.emplace_back(w.bytes, w.kind);
  EXPECT_EQ(got, (std::vector<std::pair<Bytes, K>>{{{0xF0, 0x01}, K::SysEx},
                                                     {{0x02, 0xF7}, K::SysEx},
                                                     {{0x90, 0x3C, 0x54}, K::Channel},
                                                     {{0xC1, 0x05}, K::Channel},
                                                     {{0xF0, 0x03}, K::SysEx},
                                                     {{0xF7}, K::SysEx}}));
  EXPECT_EQ(clock.Now(), Clock::Duration(0));  // unpaced
}

TEST(OutputPump, PortGoneCompletesTheBlockAsFailedAndEveryLaterCallReportsIt) {
  FakeClock clock;
  auto owned = std::make_unique<RecordingSink>(clock, 64, 100);
  // Held until the second block is queued, so the failure finds it waiting.
  std::promise<void> open;
  owned->gate = open.get_future().share();
  Block first(Dump(300)), queued(Dump(10)), later(Dump(10));
  OutputPump pump(std::move(owned), {.bytesPerSecond = 3125, .clock = &clock});
  ASSERT_EQ(pump.SendLong(&first.header), MMSYSERR_NOERROR);
  ASSERT_EQ(pump.SendLong(&queued.header), MMSYSERR_NOERROR);
  open.set_value();
  midiWaitHeaderDone(&first.header);
  midiWaitHeaderDone(&queued.header);
  EXPECT_EQ(first.header.dwFlags.load(), MHDR_PREPARED | MHDR_DONE | MHDR_FAILED);
  EXPECT_EQ(first.header.dwBytesRecorded, 64u);
  EXPECT_EQ(queued.header.dwFlags.load(), MHDR_PREPARED | MHDR_DONE | MHDR_FAILED);
  EXPECT_EQ(pump.Failure(), MIDIERR_DISCONNECTED);
  EXPECT_EQ(pump.Prepare(&later.header), MIDIERR_DISCONNECTED);
  EXPECT_EQ(pump.SendLong(&later.header), MIDIERR_DISCONNECTED);
  EXPECT_EQ(pump.SendShort(0x00403C90), MIDIERR_DISCONNECTED);
}

// Lets a test read what was handed on after the pump, which owns its sink, is gone.
class SinkRef : public OutputSink {
 public:
  explicit SinkRef(OutputSink& sink) : m_sink(sink) {}
  std::size_t MaxPiece() const override { return m_sink.MaxPiece(); }
  MMRESULT Write(std::span<const BYTE> bytes, Kind kind) override { return m_sink.Write(bytes, kind); }
  MMRESULT WriteNow(std::span<const BYTE> bytes, Kind kind, std::size_t& taken) override {
    return m_sink.WriteNow(bytes, kind, taken);
  }
  void Cancel() override { m_sink.Cancel(); }

 private:
  OutputSink& m_sink;
};

TEST(OutputPump, WhatThePortTakesAtOnceGoesFromTheSendersThreadAndTheRestKeepsItsPlace) {
  FakeClock clock;
  auto owned = std::make_unique<RecordingSink>(clock, 2);
  RecordingSink& sink = *owned;
  sink.room = SIZE_MAX;
  Block whole(Bytes{0xF0, 0x01, 0x02, 0xF7}), cut(Bytes{0xF0, 0x03, 0x04, 0x05, 0xF7});
  OutputPump pump(std::move(owned), {.bytesPerSecond = 0, .clock = &clock});
  ASSERT_EQ(pump.SendLong(&whole.header), MMSYSERR_NOERROR);
  // Done before SendLong returns: no wait on another thread.
  EXPECT_EQ(whole.header.dwFlags.load(), MHDR_PREPARED | MHDR_DONE);
  EXPECT_EQ(whole.header.dwBytesRecorded, 4u);
  {
    std::lock_guard lock(sink.mutex);
    sink.room = 3;  // the port fills up in the middle of a piece
  }
  ASSERT_EQ(pump.SendLong(&cut.header), MMSYSERR_NOERROR);
  pump.SendShort(0x00543C90);
  midiWaitHeaderDone(&cut.header);
  pump.Drain();
  EXPECT_EQ(cut.header.dwFlags.load(), MHDR_PREPARED | MHDR_DONE);
  EXPECT_EQ(cut.header.dwBytesRecorded, 5u);
  const auto me = std::this_thread::get_id();
  std::vector<std::pair<Bytes, bool>> got;  // bytes, from this thread
  for (const Handed& w : sink.writes) got.emplace_back(w.bytes, w.thread == me);
  EXPECT_EQ(got, (std::vector<std::pair<Bytes, bool>>{{{0xF0, 0x01}, true},
                                                        {{0x02, 0xF7}, true},
                                                        {{0xF0, 0x03}, true},
                                                        {{0x04}, true},
                                                        {{0x05, 0xF7}, false},
                                                        {{0x90, 0x3C, 0x54}, false}}));
}

TEST(OutputPump, PacedASenderThatComesLateCatchesUpAtOnceButNeverAheadOfThePace) {
  FakeClock clock;
  auto owned = std::make_unique<RecordingSink>(clock, 64);
  RecordingSink& sink = *owned;
  sink.room = SIZE_MAX;
  Block first(Dump(64)), late(Dump(16)), next(Dump(16));
  OutputPump pump(std::move(owned), {.bytesPerSecond = 3125, .clock = &clock});
  pump.SendLong(&first.header);
  midiWaitHeaderDone(&first.header);
  clock.Advance(6ms);  // the sender was busy: 26.48 ms, and bytes 65..80 were due by 25.6 ms
  pump.SendLong(&late.header);
  EXPECT_TRUE(late.header.dwFlags.load() & MHDR_DONE);
  pump.SendLong(&next.header);  // bytes 81..96 are due at 30.72 ms: not yet
  midiWaitHeaderDone(&next.header);
  const auto me = std::this_thread::get_id();
  ASSERT_EQ(sink.writes.size(), 3u);
  EXPECT_EQ(sink.writes[0].at, 20480us);
  EXPECT_NE(sink.writes[0].thread, me);
  EXPECT_EQ(sink.writes[1].at, 26480us);
  EXPECT_EQ(sink.writes[1].thread, me);
  EXPECT_EQ(sink.writes[2].at, 30720us);
  EXPECT_NE(sink.writes[2].thread, me);
}

// A software instrument's rate: pieces of 64 µs are waited for in the
// sender's own thread, with the pace holding exactly.
TEST(OutputPump, AFastRateIsHeldInTheSendersThreadWithoutAHandOver) {
  FakeClock clock;
  auto owned = std::make_unique<RecordingSink>(clock, 64);
  RecordingSink& sink = *owned;
  sink.room = SIZE_MAX;
  Block block(Dump(1000));
  OutputPump pump(std::move(owned), {.bytesPerSecond = 1'000'000, .clock = &clock});
  pump.SendLong(&block.header);
  EXPECT_EQ(block.header.dwFlags.load(), MHDR_PREPARED | MHDR_DONE);
  std::size_t joined = 0;
  for (const Handed& w : sink.writes) {
    joined += w.bytes.size();
    EXPECT_EQ(w.at, std::chrono::microseconds(joined));
    EXPECT_EQ(w.thread, std::this_thread::get_id());
  }
  EXPECT_EQ(joined, 1000u);
}

TEST(OutputPump, APortGoneWhileTheSenderWritesFailsTheBlockAtOnce) {
  FakeClock clock;
  auto owned = std::make_unique<RecordingSink>(clock, 64, 100);
  owned->room = SIZE_MAX;
  Block block(Dump(300)), later(Dump(10));
  OutputPump pump(std::move(owned), {.bytesPerSecond = 0, .clock = &clock});
  ASSERT_EQ(pump.SendLong(&block.header), MMSYSERR_NOERROR);
  EXPECT_EQ(block.header.dwFlags.load(), MHDR_PREPARED | MHDR_DONE | MHDR_FAILED);
  EXPECT_EQ(block.header.dwBytesRecorded, 64u);
  EXPECT_EQ(pump.Failure(), MIDIERR_DISCONNECTED);
  EXPECT_EQ(pump.SendLong(&later.header), MIDIERR_DISCONNECTED);
}

// Blocks from one thread and channel messages from another, the port taking
// bytes at once every other time: no message is split by another, each
// thread's order holds, nothing is lost.
TEST(OutputPump, SendersOnTwoThreadsNeverInterleaveInsideAMessage) {
  FakeClock clock;
  RecordingSink sink(clock, 2);
  sink.room = SIZE_MAX;
  int calls = 0;
  sink.refuseNow = [&] { return ++calls % 2 == 0; };
  constexpr int kEach = 300;
  {
    OutputPump pump(std::make_unique<SinkRef>(sink), {.bytesPerSecond = 0, .clock = &clock});
    std::thread notes([&] {
      for (int i = 0; i < kEach; ++i) pump.SendShort(0x00400090u | (static_cast<DWORD>(i & 0x7F) << 8));
    });
    for (int i = 0; i < kEach; ++i) {
      Block b(Bytes{0xF0, static_cast<BYTE>(i & 0x7F), 0x11, 0x22, 0xF7});
      pump.SendLong(&b.header);
      midiWaitHeaderDone(&b.header);
      ASSERT_EQ(b.header.dwFlags.load(), MHDR_PREPARED | MHDR_DONE);
    }
    notes.join();
    pump.Drain();
  }
  int blocks = 0, notesSeen = 0;
  for (std::size_t i = 0; i < sink.writes.size(); ++i) {
    const Handed& w = sink.writes[i];
    if (w.kind == OutputSink::Kind::Channel) {
      ASSERT_EQ(w.bytes, (Bytes{0x90, static_cast<BYTE>(notesSeen & 0x7F), 0x40})) << "note " << notesSeen;
      ++notesSeen;
      continue;
    }
    // A block's three pieces, one after the other.
    ASSERT_LE(i + 2, sink.writes.size());
    const Bytes expected{0xF0, static_cast<BYTE>(blocks & 0x7F), 0x11, 0x22, 0xF7};
    Bytes joined;
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(sink.writes[i + k].kind, OutputSink::Kind::SysEx) << "block " << blocks << " split";
      joined.insert(joined.end(), sink.writes[i + k].bytes.begin(), sink.writes[i + k].bytes.end());
    }
    ASSERT_EQ(joined, expected);
    i += 2;
    ++blocks;
  }
  EXPECT_EQ(blocks, kEach);
  EXPECT_EQ(notesSeen, kEach);
}

// A port that takes nothing until the output closes (back-pressure that never eases).
class StuckSink : public OutputSink {
 public:
  std::size_t MaxPiece() const override { return 16; }
  MMRESULT Write(std::span<const BYTE>, Kind) override {
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [&] { return m_cancelled; });
    return MIDIERR_DISCONNECTED;
  }
  void Cancel() override {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    m_cv.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_cancelled = false;
};

TEST(OutputPump, ClosingWhileBlocksAreQueuedCompletesThemSoNoSenderHangs) {
  Block inProgress(Dump(100)), waiting(Dump(100));
  {
    OutputPump pump(std::make_unique<StuckSink>(), {.bytesPerSecond = 0});
    pump.SendLong(&inProgress.header);
    pump.SendLong(&waiting.header);
  }
  EXPECT_EQ(inProgress.header.dwFlags.load(), MHDR_PREPARED | MHDR_DONE | MHDR_FAILED);
  EXPECT_EQ(waiting.header.dwFlags.load(), MHDR_PREPARED | MHDR_DONE | MHDR_FAILED);
}

// The first sleep lasts until it is stopped (a block caught mid-way at the
// moment the output closes); later ones pass at once, as on the fake clock.
class HeldClock : public Clock {
 public:
  Duration Now() override { return m_fake.Now(); }
  bool SleepUntil(Duration deadline, std::stop_token stop) override {
    if (m_holding.exchange(true)) return m_fake.SleepUntil(deadline, stop);
    m_holding.notify_all();
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait(lock, stop, [] { return false; });
    return false;
  }
  void WaitUntilHolding() { m_holding.wait(false); }

 private:
  FakeClock m_fake;
  std::atomic<bool> m_holding{false};
};


TEST(OutputPump, ClosingStillSendsTheAcceptedChannelMessagesButNoMoreOfTheLongBlocks) {
  HeldClock clock;
  RecordingSink sink(clock, 16);
  Block inProgress(Dump(100)), waiting(Dump(100));
  {
    OutputPump pump(std::make_unique<SinkRef>(sink), {.bytesPerSecond = 3125, .clock = &clock});
    pump.SendLong(&inProgress.header);
    pump.SendShort(0x00403C80);  // the note-off must not be lost
    pump.SendLong(&waiting.header);
    clock.WaitUntilHolding();
  }
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0].bytes, (Bytes{0x80, 0x3C, 0x40}));
  EXPECT_EQ(sink.writes[0].kind, OutputSink::Kind::Channel);
  for (const Block* b : {&inProgress, &waiting}) {
    EXPECT_EQ(b->header.dwFlags.load(), MHDR_PREPARED | MHDR_DONE | MHDR_FAILED);
    EXPECT_EQ(b->header.dwBytesRecorded, 0u);
  }
}

}  // namespace
