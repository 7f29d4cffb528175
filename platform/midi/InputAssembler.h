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
//   buffer (64 MiB by default) and fills headers as they are added; what does
//   not fit is counted as lost, the rest of that message with it (a message
//   with a hole in it would be worse than none).
// - Before Start and after Stop, what arrives is ignored, as with a port that
//   is not recording.
//
// Thread safe between the backend's thread (Receive, CountLost) and the
// program's (the InputConnection calls). Receive takes a lock: never call it
// from a real-time thread (JACK's process callback hands bytes over a ring).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

#include "platform/midi/Driver.h"

namespace vmx::midi {

constexpr std::size_t kDefaultStagingBytes = std::size_t{64} << 20;

class InputAssembler : public InputConnection {
 public:
  explicit InputAssembler(std::size_t stagingLimit = kDefaultStagingBytes) : limit_(stagingLimit) {}
  ~InputAssembler() override;

  // Backend thread: raw MIDI bytes in arrival order, in chunks of any size
  // (a System-Exclusive event's bytes, a whole packet, one byte...).
  void Receive(std::span<const BYTE> bytes);
  // Backend thread: bytes the system itself dropped (an overrun).
  void CountLost(std::uint64_t n);

  MMRESULT AddBuffer(MIDIHDR* header) override;
  MMRESULT Start() override;
  MMRESULT Stop() override;
  MMRESULT Reset() override;
  std::uint64_t LostBytes() const override;

  // A backend whose port has gone calls this: the oldest queued header is
  // handed back with what it holds (maybe nothing), so that the program's next
  // AddBuffer meets MIDIERR_DISCONNECTED (as does Start); the others stay
  // until Reset.
  void Disconnect();
  bool IsRunning() const;
  // Bytes waiting in the staging buffer (for tests and diagnostics).
  std::size_t StagedBytes() const;
  std::size_t QueuedHeaders() const;

 private:
  struct Message {
    std::vector<BYTE> bytes;
    std::size_t taken = 0;  // bytes already moved into headers
    bool ended = false;
  };
  void Emit(BYTE b);
  void EndMessage();
  void Deliver();  // moves staged bytes into queued headers
  void HandBack(MIDIHDR* header);
  void ClearStaging();

  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::deque<MIDIHDR*> headers_;  // oldest first; the front one may be partly filled
  std::deque<Message> staged_;    // oldest first; only the back one may be open
  std::size_t stagedBytes_ = 0;   // not yet moved into headers
  std::uint64_t lost_ = 0;
  bool running_ = false;
  bool inSysEx_ = false;
  bool dropping_ = false;  // the current message lost bytes: drop it to its end
  bool disconnected_ = false;
};

}  // namespace vmx::midi
