// Time for the MIDI drivers: the steady clock in real use, a fake one in tests
// so that pacing is checked against injected time, never the wall clock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace vmx::midi {

class Clock {
 public:
  using Duration = std::chrono::nanoseconds;  // since the clock's own epoch

  virtual ~Clock() = default;
  virtual Duration Now() = 0;
  // Returns once Now() >= deadline, or early when stop is requested.
  // Returns false when stopped.
  virtual bool SleepUntil(Duration deadline, std::stop_token stop) = 0;
};

class SteadyClock final : public Clock {
 public:
  Duration Now() override;
  bool SleepUntil(Duration deadline, std::stop_token stop) override;
};

// Time moves only when someone sleeps: a sleep jumps the clock to its deadline
// (never backwards) and returns at once. Deterministic and instant, so a test
// of a slow pace takes no real time.
class FakeClock final : public Clock {
 public:
  Duration Now() override;
  bool SleepUntil(Duration deadline, std::stop_token stop) override;
  void Advance(Duration d);

 private:
  std::mutex m_mutex;
  Duration m_now{0};
};

// The clock new connections take (the steady clock unless a test installed one).
Clock& CurrentClock();
// Installs c (not owned) for connections opened from now on; null restores
// the steady clock. Returns the previous one.
Clock* InstallClock(Clock* c);

class ScopedClock {
 public:
  explicit ScopedClock(Clock& c) : m_previous(InstallClock(&c)) {}
  ~ScopedClock() { InstallClock(m_previous); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* m_previous;
};

}  // namespace vmx::midi
