// Keeps bytes to the MIDI cable's rate: one byte takes 320 µs on a 31,250 baud
// cable (10 bits a byte), 3125 bytes a second. A hardware port's buffer is
// small; feeding it faster than it drains overruns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>

#include "platform/midi/Clock.h"

namespace vmx::midi {

constexpr std::uint32_t kCableBytesPerSecond = 3125;

// VELMORAX_MIDI_RATE in bytes a second: unset or not a number gives the
// cable's 3125; 0 means as fast as possible. Read when a connection opens.
std::uint32_t MidiRateFromEnvironment();
// The pace of the outputs opened from now on: the one set here (the
// settings' rule, midi/SendSettings.h), else the environment's. Returns the
// one set before (none: the environment's).
std::uint32_t MidiRate();
std::optional<std::uint32_t> SetMidiRate(std::optional<std::uint32_t> bytesPerSecond);

// Bytes handed on by time t never exceed rate × (t − start of the transfer):
// a piece is released at the moment its last byte would have left the cable.
// A sender that wakes late catches up, so the rate holds over a long transfer
// of many blocks (a dump file goes as one block after the other, each awaited
// by the program, whose wake-up a busy machine delays). What is made up is
// bounded by one block: once the cable has been idle longer than the current
// block would take (kIdle at least, kCarryBytes' time at most), a transfer
// starts afresh, so a pause never turns into a burst of more than that. Not thread safe: one pacer per
// sending thread.
class Pacer {
 public:
  static constexpr Clock::Duration kIdle = std::chrono::milliseconds(10);
  // The dump file's blocks as the window sends them: a longer block (a whole
  // message from the terminal) carries over no more than this.
  static constexpr std::size_t kCarryBytes = 256;

  Pacer(Clock& clock, std::uint32_t bytesPerSecond) : m_clock(clock), m_rate(bytesPerSecond) {}

  // Waits until n more bytes may be handed on; false when stopped first.
  bool WaitToSend(std::size_t n, std::stop_token stop);
  // How long until n more bytes may be handed on (zero: now).
  Clock::Duration TimeToSend(std::size_t n);
  // Records that the n bytes were handed on.
  void Sent(std::size_t n) { m_bytes += n; }
  // A long block of n bytes begins: an idle cable for up to its time is a
  // late wake-up between the blocks of one transfer, made up.
  void StartBlock(std::size_t n) { m_block = n; }
  // The longest idle cable that is still made up, for a block of n bytes.
  static Clock::Duration CarryLimit(std::uint32_t bytesPerSecond, std::size_t n);

  std::uint32_t Rate() const { return m_rate; }
  Clock& GetClock() { return m_clock; }

 private:
  Clock::Duration DueTime(std::uint64_t bytes) const;
  // When n more bytes may go, seen at now (a transfer after an idle cable starts at now).
  Clock::Duration Release(std::size_t n, Clock::Duration now);

  Clock& m_clock;
  std::uint32_t m_rate;
  Clock::Duration m_origin{0};
  std::uint64_t m_bytes = 0;  // handed on since m_origin
  std::size_t m_block = 0;    // bytes of the current long block
};

}  // namespace vmx::midi
