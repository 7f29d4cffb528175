// The input side every backend shares: turns the bytes a port delivers into
// System-Exclusive blocks in the program's queued headers.
//
// - Real-time bytes (F8-FF) are removed wherever they fall, also inside a
//   message; channel and other non-System-Exclusive messages are dropped.
// - A header is handed back (dwBytesRecorded, then MHDR_DONE) when it is full
//   or its message has ended; a message ends at F7, or unterminated at the next
//   F0 or other status byte. So a block holds at most one message, or a piece
//   of a longer one.
// - While input runs and no header is queued, what arrives waits in a staging
//   buffer (64 MiB by default, one contiguous run of bytes, so the bound is the
//   memory it takes) and fills headers as they are added; what does not fit is
//   counted as lost, the rest of that message with it (a message with a hole
//   in it would be worse than none).
// - A port that goes away costs nothing that arrived: the message under way
//   ends where it was cut, and headers still added are filled from staging
//   until it is empty; only then does AddBuffer say MIDIERR_DISCONNECTED.
// - Before Start and after Stop, what arrives is ignored, as with a port that
//   is not recording.
//
// Thread safe between the backend's thread (Receive, CountLost) and the
// program's (the InputConnection calls). Receive takes a lock: never call it
// from a real-time thread (JACK's process callback hands bytes over a ring).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/midi/Driver.h"

namespace vmx::midi {

constexpr std::size_t kDefaultStagingBytes = std::size_t{64} << 20;

class InputAssembler : public InputConnection {
 public:
  explicit InputAssembler(std::size_t stagingLimit = kDefaultStagingBytes) : m_limit(stagingLimit) {}
  ~InputAssembler() override;

  // Backend thread: raw MIDI bytes in arrival order, in chunks of any size
  // (a System-Exclusive event's bytes, a whole packet, one byte...).
  void Receive(std::span<const BYTE> bytes);
  // Backend thread: bytes the system itself dropped, a known number. Call it
  // where the hole is in the stream: the message under way ends there, and
  // the rest of it is dropped.
  void CountLost(std::uint64_t n);
  // Backend thread: an overrun that cost an unknown number of bytes; ends
  // the message under way as CountLost does.
  void CountOverrun();

  MMRESULT AddBuffer(MIDIHDR* header) override;
  MMRESULT Start() override;
  MMRESULT Stop() override;
  MMRESULT Reset() override;
  std::uint64_t LostBytes() const override;
  std::uint64_t Overruns() const override;
  MidiPartials Partials() const override;
  MidiWaiting TakeWaiting(std::vector<BYTE>& bytes, std::vector<DWORD>& sizes, std::size_t most,
                          DWORD blockSize) override;

  // A backend whose port has gone calls this (more calls change nothing).
  // What is staged goes on filling headers; if no header is handed back at
  // once, the oldest goes back empty, so the program's next AddBuffer (made
  // when staging is empty) meets MIDIERR_DISCONNECTED, as Start does. The
  // headers left stay queued until Reset.
  void Disconnect();
  bool IsRunning() const;
  // Bytes waiting in the staging buffer (for tests and diagnostics).
  std::size_t StagedBytes() const;
  std::size_t QueuedHeaders() const;

 private:
  // Bytes of the message under way into staging, as far as its bound allows.
  void Emit(const BYTE* bytes, std::size_t n);
  void Partial(std::size_t n);
  void EndMessage();
  void Hole();  // bytes went missing here
  void Deliver();  // moves staged bytes into queued headers
  void HandBack(MIDIHDR* header);
  void ClearStaging();

  // Taken with one exchange, given back with one store: a block's hand-back
  // takes it once, and a mutex's calls and second locked instruction would
  // cost more than the block's bytes. Every holder keeps it briefly; a
  // waiter lets other threads run meanwhile.
  class Lock {
   public:
    void lock() noexcept {
      while (m_taken.exchange(true, std::memory_order_acquire))
        while (m_taken.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
    void unlock() noexcept { m_taken.store(false, std::memory_order_release); }

   private:
    std::atomic<bool> m_taken{false};
  };

  const std::size_t m_limit;
  mutable Lock m_mutex;
  std::deque<MIDIHDR*> m_headers;  // oldest first; the front one may be partly filled
  // Messages not yet moved into headers, back to back, from m_stagedHead on
  // (the bytes before it have gone into headers): each begins with F0, so a
  // header is handed back before an F0 and after an F7. Contiguous, so a
  // message's bytes move in one copy.
  std::vector<BYTE> m_staged;
  std::size_t m_stagedHead = 0;
  // The last message (the tail of m_staged, or of the oldest header when
  // nothing is staged) ended without F7: nothing more of it will come.
  bool m_tailEnded = false;
  std::uint64_t m_lost = 0;
  std::uint64_t m_overruns = 0;
  bool m_running = false;
  bool m_inSysEx = false;
  bool m_dropping = false;  // the current message lost bytes: drop it to its end
  bool m_disconnected = false;
  // Data bytes and an F7 outside a message are a piece of one whose F0 never
  // came, unless a channel or system status governs them (running status).
  bool m_mayBePartial = true;
  bool m_inPartial = false;
  MidiPartials m_partials;
  std::uint64_t m_stagedSinceStart = 0;  // bytes staged since Start: where a piece would have been
};

}  // namespace vmx::midi
