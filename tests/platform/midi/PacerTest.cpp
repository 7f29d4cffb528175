#include <gtest/gtest.h>

#include <chrono>

#include "platform/midi/Pacer.h"

namespace {

using namespace std::chrono_literals;
using vmx::midi::Clock;
using vmx::midi::FakeClock;
using vmx::midi::Pacer;

// Sends n bytes after the clock has moved by `pause` (another thread's time, or
// a late wake-up); returns when on the fake clock they were released.
Clock::Duration SendAfter(FakeClock& clock, Pacer& pacer, Clock::Duration pause, std::size_t n) {
  clock.Advance(pause);
  std::stop_source stop;
  EXPECT_TRUE(pacer.WaitToSend(n, stop.get_token()));
  pacer.Sent(n);
  return clock.Now();
}

TEST(Pacer, ReleasesEachPieceWhenItsLastByteWouldHaveLeftTheCable) {
  FakeClock clock;
  Pacer pacer(clock, 3125);
  EXPECT_EQ(SendAfter(clock, pacer, 0ms, 32), 10240us);     // 32 × 320 µs
  EXPECT_EQ(SendAfter(clock, pacer, 0ms, 32), 20480us);
  // Woken 2 ms late (at 22.48 ms): what was due by then goes at once, then the pace resumes.
  EXPECT_EQ(SendAfter(clock, pacer, 2ms, 1), 22480us);      // byte 65 was due at 20.8 ms
  EXPECT_EQ(SendAfter(clock, pacer, 0ms, 3), 22480us);      // byte 68 at 21.76 ms
  EXPECT_EQ(SendAfter(clock, pacer, 0ms, 10), 24960us);     // byte 78 at 24.96 ms: waits
  // Idle for a second: a new transfer starts, no burst of the second's worth.
  const Clock::Duration idleEnd = clock.Now() + 1s;
  EXPECT_EQ(SendAfter(clock, pacer, 1s, 32), idleEnd + 10240us);
}

// A dump goes as 256-byte blocks, each awaited by the program before it hands
// on the next; a busy machine wakes it late. Within one block's time (82 ms at
// the cable's rate) the late start is made up, so the blocks keep the cable's
// schedule; a longer idle cable starts a new transfer, and no more than one
// block ever goes ahead of the pace.
TEST(Pacer, ALateWakeUpBetweenBlocksIsMadeUpForAtMostOneBlock) {
  struct Case {
    const char* what;
    Clock::Duration late;
    Clock::Duration secondBlockDone;  // after the first block's end (81.92 ms)
  } cases[] = {
      {"on time", 0ms, 81920us},
      {"2 ms late", 2ms, 81920us},
      {"30 ms late: over the old 10 ms idle, still made up", 30ms, 81920us},
      {"81 ms late: within the block's time", 81ms, 81920us},
      {"a pause of 200 ms: a new transfer, no burst", 200ms, 200ms + 81920us},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeClock clock;
    Pacer pacer(clock, 3125);
    pacer.StartBlock(256);
    const Clock::Duration first = SendAfter(clock, pacer, 0ms, 256);
    EXPECT_EQ(first, 81920us);
    pacer.StartBlock(256);
    // In pieces, as the JACK output hands them on: the first pieces catch up at once.
    Clock::Duration done = SendAfter(clock, pacer, c.late, 64);
    for (int i = 0; i < 3; ++i) done = SendAfter(clock, pacer, 0ms, 64);
    EXPECT_EQ(done - first, c.secondBlockDone);
  }
  EXPECT_EQ(Pacer::CarryLimit(3125, 8), Pacer::kIdle) << "short messages keep the idle bound";
  EXPECT_EQ(Pacer::CarryLimit(0, 256), Pacer::kIdle);
  EXPECT_EQ(Pacer::CarryLimit(3125, 100000), 81920us) << "a long block carries over no more than 256 bytes";
}

TEST(Pacer, RateZeroNeverWaitsAndAStopEndsAWait) {
  FakeClock clock;
  Pacer unpaced(clock, 0);
  EXPECT_EQ(SendAfter(clock, unpaced, 0ms, 100000), Clock::Duration(0));
  Pacer paced(clock, 3125);
  std::stop_source stop;
  stop.request_stop();
  EXPECT_FALSE(paced.WaitToSend(1, stop.get_token()));
}

}  // namespace
