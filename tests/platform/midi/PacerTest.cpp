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
