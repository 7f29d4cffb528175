// The output side every backend shares: a worker thread per open output that
// takes the queued messages in order, hands them to the backend's sink in
// pieces at the cable's pace, and completes each long message's header when
// its last byte has been handed on. A message sent while the output is idle
// goes from the sender's own thread as far as the port takes it without
// waiting and the pace allows (a short wait for the pace included), so a
// block the port takes at once costs no thread round trip; the rest of it
// goes through the worker.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/midi/Clock.h"
#include "platform/midi/Driver.h"
#include "platform/midi/Pacer.h"

namespace vmx::midi {

// One backend port, as the pump sees it. Called by one thread at a time (the
// pump's, or a sender's while the pump is idle), ordered by the pump's lock.
class OutputSink {
 public:
  enum class Kind {
    SysEx,    // a piece of a long message's block: raw bytes, which may hold the
              // middle of a System-Exclusive message, or the end of one and the
              // start of the next, exactly as the program queued them
    Channel,  // one whole short message, 1 to 3 bytes
  };
  virtual ~OutputSink() = default;
  // Largest piece Write takes at once (at least 1).
  virtual std::size_t MaxPiece() const = 0;
  // Hands the bytes on; may block for back-pressure. Anything but
  // MMSYSERR_NOERROR means the port is gone: the pump then fails the block and
  // every later call, and never writes to this sink again.
  virtual MMRESULT Write(std::span<const BYTE> bytes, Kind kind) = 0;
  // As Write, but hands on only what the port takes without waiting (a
  // Channel message whole or not at all) and sets taken to its length. The
  // default takes nothing, so everything goes through the pump's thread.
  virtual MMRESULT WriteNow(std::span<const BYTE> bytes, Kind kind, std::size_t& taken);
  // Called from the closing thread before the pump's thread is joined: a Write
  // blocked on back-pressure must return soon after (with any result).
  virtual void Cancel() {}
  // As OutputConnection::Xruns; any thread.
  virtual std::uint64_t Xruns() const { return 0; }
};

struct PumpConfig {
  std::uint32_t bytesPerSecond = kCableBytesPerSecond;  // 0 = unpaced
  Clock* clock = nullptr;                               // null: CurrentClock()
};

// The OutputConnection of every backend. Failure (the sink's first error) is
// sticky: the failing block and all queued after it complete with
// MHDR_DONE | MHDR_FAILED, and later calls return MIDIERR_DISCONNECTED.
// Destroying the pump (midiOutClose) first lets the channel messages already
// accepted go out (for at most a second, and not once the port has failed),
// then completes the long blocks still queued or in progress the same way, so
// a waiting sender never hangs.
class OutputPump final : public OutputConnection {
 public:
  OutputPump(std::unique_ptr<OutputSink> sink, PumpConfig config);
  ~OutputPump() override;

  MMRESULT Prepare(MIDIHDR* header) override;
  MMRESULT SendLong(MIDIHDR* header) override;
  MMRESULT SendShort(DWORD message) override;
  std::uint64_t Xruns() const override { return m_sink->Xruns(); }
  // Queues bytes the pump owns (an instrument's answer); they go out as SysEx
  // pieces and nothing is completed.
  MMRESULT SendBytes(std::vector<BYTE> bytes);

  // MMSYSERR_NOERROR, or the error that ended the port.
  MMRESULT Failure() const;
  // Waits until everything queued so far has been handed on (or failed).
  void Drain();

 private:
  struct Item {
    MIDIHDR* header = nullptr;  // long message, or
    std::vector<BYTE> bytes;    // owned bytes (short message or SendBytes)
    OutputSink::Kind kind = OutputSink::Kind::SysEx;
    std::size_t handed = 0;     // bytes already handed on
  };
  MMRESULT Enqueue(Item item);
  void Run(std::stop_token stop);
  // Hands the rest of one item on; returns the sink's error, or NOERROR.
  MMRESULT Pump(Item& item, std::stop_token stop);
  // Hands on what may go soon, in the calling thread: NOERROR when the item
  // is done, kUnfinished when the rest must wait, or the sink's error.
  MMRESULT PumpNow(Item& item);
  // The item is over (r as Pump's): completes it, takes a failure; lock held.
  void Finish(Item& item, MMRESULT r, std::unique_lock<std::mutex>& lock);
  void FailAll();

  std::unique_ptr<OutputSink> m_sink;
  Pacer m_pacer;
  mutable std::mutex m_mutex;
  std::condition_variable_any m_wake;
  std::condition_variable m_idle;
  std::deque<Item> m_queue;
  bool m_busy = false;  // an item has been taken off the queue and is in progress (in either thread)
  std::size_t m_channelsPending = 0;  // channel messages queued or in progress
  std::stop_source m_closing;          // stops long items only; the thread's stop stops all
  MMRESULT m_failure = MMSYSERR_NOERROR;
  std::jthread m_thread;  // last: started once everything else exists
};

// Bytes of a channel message by its status byte (0 for a byte that is no status).
std::size_t ShortMessageLength(BYTE status);

}  // namespace vmx::midi
