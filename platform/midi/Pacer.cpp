/*
 * Works out when the next bytes may go from a transfer's start time and the bytes counted since.
 * WaitToSend and TimeToSend both get that moment from Release, and neither counts the bytes, so
 * the sender reports them through Sent before asking again. Separately, a process-wide rate, if
 * set, overrides the environment's.
 */
#include "platform/midi/Pacer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace vmx::midi {

std::uint32_t MidiRateFromEnvironment() {
  const char* v = std::getenv("VELMORAX_MIDI_RATE");
  if (!v || !*v) return kCableBytesPerSecond;
  char* end = nullptr;
  const unsigned long long rate = std::strtoull(v, &end, 10);
  if (*end != '\0' || v[0] == '-' || rate > 0xFFFFFFFFull) return kCableBytesPerSecond;
  return static_cast<std::uint32_t>(rate);
}

namespace {
std::mutex g_rateMutex;
std::optional<std::uint32_t> g_rate;
}  // namespace

std::uint32_t MidiRate() {
  {
    std::lock_guard lock(g_rateMutex);
    // A rate set to 0 still counts as set; only an empty one falls through to the environment.
    if (g_rate) return *g_rate;
  }
  return MidiRateFromEnvironment();
}

std::optional<std::uint32_t> SetMidiRate(std::optional<std::uint32_t> bytesPerSecond) {
  std::lock_guard lock(g_rateMutex);
  return std::exchange(g_rate, bytesPerSecond);
}

// Divides by the rate, so callers deal with 0 first. At 3125 bytes a second, 3 bytes are due
// 960,000 ns after the origin.
Clock::Duration Pacer::DueTime(std::uint64_t bytes) const {
  // Rounded up: a piece is never released early.
  const std::uint64_t ns = (bytes * 1'000'000'000ull + m_rate - 1) / m_rate;
  return m_origin + Clock::Duration(static_cast<Clock::Duration::rep>(ns));
}

Clock::Duration Pacer::CarryLimit(std::uint32_t bytesPerSecond, std::size_t n) {
  if (bytesPerSecond == 0) return kIdle;
  const std::uint64_t bytes = std::min(n, kCarryBytes);
  const auto block = Clock::Duration(static_cast<Clock::Duration::rep>(bytes * 1'000'000'000ull / bytesPerSecond));
  // At 3125 bytes a second a 256-byte block gives 81.92 ms; a 10-byte one gives 3.2 ms, raised to
  // 10 ms.
  return std::max(kIdle, block);
}

Clock::Duration Pacer::Release(std::size_t n, Clock::Duration now) {
  // Up to the limit the origin stays, so a late sender gets a moment already past and need not
  // wait.
  if (now > DueTime(m_bytes) + CarryLimit(m_rate, m_block)) {  // the cable has gone idle: a new transfer starts now
    m_origin = now;
    m_bytes = 0;
  }
  return DueTime(m_bytes + n);
}

bool Pacer::WaitToSend(std::size_t n, std::stop_token stop) {
  if (stop.stop_requested()) return false;
  if (m_rate == 0) return true;
  const Clock::Duration now = m_clock.Now();
  const Clock::Duration due = Release(n, now);
  if (due <= now) return true;
  return m_clock.SleepUntil(due, stop);
}

Clock::Duration Pacer::TimeToSend(std::size_t n) {
  if (m_rate == 0) return {};
  const Clock::Duration now = m_clock.Now();
  return std::max(Release(n, now) - now, Clock::Duration::zero());
}

}  // namespace vmx::midi
