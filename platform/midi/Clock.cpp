#include "platform/midi/Clock.h"

#include <atomic>

namespace vmx::midi {

Clock::Duration SteadyClock::Now() {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

bool SteadyClock::SleepUntil(Duration deadline, std::stop_token stop) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  const std::chrono::steady_clock::time_point until(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline));
  // Only a stop request wakes us before the deadline.
  cv.wait_until(lock, stop, until, [] { return false; });
  return !stop.stop_requested();
}

Clock::Duration FakeClock::Now() {
  std::lock_guard lock(m_mutex);
  return m_now;
}

bool FakeClock::SleepUntil(Duration deadline, std::stop_token stop) {
  if (stop.stop_requested()) return false;
  std::lock_guard lock(m_mutex);
  if (deadline > m_now) m_now = deadline;
  return true;
}

void FakeClock::Advance(Duration d) {
  std::lock_guard lock(m_mutex);
  m_now += d;
}

namespace {
std::atomic<Clock*> g_clock{nullptr};
}  // namespace

Clock& CurrentClock() {
  // Never destroyed: a port left open at exit keeps its thread asking the time.
  static SteadyClock* steady = new SteadyClock;
  Clock* c = g_clock.load();
  return c ? *c : *steady;
}

Clock* InstallClock(Clock* c) { return g_clock.exchange(c); }

}  // namespace vmx::midi
