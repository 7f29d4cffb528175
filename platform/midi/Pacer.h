// Keeps bytes to the MIDI cable's rate: one byte takes 320 µs on a 31,250 baud
// cable (10 bits a byte), 3125 bytes a second. A hardware port's buffer is
// small; feeding it faster than it drains overruns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>

#include "platform/midi/Clock.h"

namespace vmx::midi {

constexpr std::uint32_t kCableBytesPerSecond = 3125;

// VELMORAX_MIDI_RATE in bytes a second: unset or not a number gives the
// cable's 3125; 0 means as fast as possible. Read when a connection opens.
std::uint32_t MidiRateFromEnvironment();

// Bytes handed on by time t never exceed rate × (t − start of the transfer):
// a piece is released at the moment its last byte would have left the cable.
// A sender that wakes a little late catches up, so the rate holds over a long
// transfer; once the cable has been idle longer than kIdle, a transfer starts
// afresh, so a pause never turns into a burst. Not thread safe: one pacer per
// sending thread.
class Pacer {
 public:
  static constexpr Clock::Duration kIdle = std::chrono::milliseconds(10);

  Pacer(Clock& clock, std::uint32_t bytesPerSecond) : clock_(clock), rate_(bytesPerSecond) {}

  // Waits until n more bytes may be handed on; false when stopped first.
  bool WaitToSend(std::size_t n, std::stop_token stop);
  // How long until n more bytes may be handed on (zero: now).
  Clock::Duration TimeToSend(std::size_t n);
  // Records that the n bytes were handed on.
  void Sent(std::size_t n) { bytes_ += n; }

  std::uint32_t Rate() const { return rate_; }
  Clock& GetClock() { return clock_; }

 private:
  Clock::Duration DueTime(std::uint64_t bytes) const;
  // When n more bytes may go, seen at now (a transfer after an idle cable starts at now).
  Clock::Duration Release(std::size_t n, Clock::Duration now);

  Clock& clock_;
  std::uint32_t rate_;
  Clock::Duration origin_{0};
  std::uint64_t bytes_ = 0;  // handed on since origin_
};

}  // namespace vmx::midi
