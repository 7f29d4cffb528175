#include "platform/midi/OutputPump.h"

#include <algorithm>
#include <chrono>

namespace vmx::midi {

namespace {
// Pump() returns this when closing interrupted an item (no sink error).
constexpr MMRESULT kStopped = 0xFFFF;
// PumpNow() returns this when the rest of an item has to wait.
constexpr MMRESULT kUnfinished = 0xFFFE;
// The sender's thread waits out the pace itself for at most this long a piece:
// a fast rate (a software instrument's) without a hand-over per block, while
// at the cable's rate every piece (10 ms and more) goes to the pump's thread.
constexpr auto kSenderWait = std::chrono::milliseconds(2);
// How long closing waits for accepted channel messages to go out: they are a
// few bytes each, so only a port that takes nothing at all makes it last.
constexpr auto kChannelGrace = std::chrono::seconds(1);
}  // namespace

std::size_t ShortMessageLength(BYTE status) {
  if (status < 0x80) return 0;
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 2;
    case 0xF0:
      break;
    default:
      return 3;
  }
  switch (status) {
    case 0xF0:  // System-Exclusive goes as a long message
    case 0xF7:
      return 0;
    case 0xF1:
    case 0xF3:
      return 2;
    case 0xF2:
      return 3;
    default:
      return 1;
  }
}

MMRESULT OutputSink::WriteNow(std::span<const BYTE>, Kind, std::size_t& taken) {
  taken = 0;
  return MMSYSERR_NOERROR;
}

OutputPump::OutputPump(std::unique_ptr<OutputSink> sink, PumpConfig config)
    : m_sink(std::move(sink)),
      m_pacer(config.clock ? *config.clock : CurrentClock(), config.bytesPerSecond),
      m_thread([this](std::stop_token stop) { Run(stop); }) {}

OutputPump::~OutputPump() {
  // Long blocks stop where they are, but a channel message the program was
  // told went out (a note-off, say) still goes: dropping it leaves a note
  // sounding on the instrument.
  m_closing.request_stop();
  {
    std::unique_lock lock(m_mutex);
    m_idle.wait_for(lock, kChannelGrace, [&] { return m_failure || m_channelsPending == 0; });
  }
  m_thread.request_stop();
  m_sink->Cancel();
  m_thread.join();
  FailAll();
}

MMRESULT OutputPump::Failure() const {
  std::lock_guard lock(m_mutex);
  return m_failure;
}

MMRESULT OutputPump::Prepare(MIDIHDR*) { return Failure() ? MIDIERR_DISCONNECTED : MMSYSERR_NOERROR; }

MMRESULT OutputPump::SendLong(MIDIHDR* header) {
  Item item;
  item.header = header;
  return Enqueue(std::move(item));
}

MMRESULT OutputPump::SendShort(DWORD message) {
  const BYTE raw[3] = {static_cast<BYTE>(message), static_cast<BYTE>(message >> 8), static_cast<BYTE>(message >> 16)};
  const std::size_t n = ShortMessageLength(raw[0]);
  if (n == 0) return MMSYSERR_INVALPARAM;
  Item item;
  item.bytes.assign(raw, raw + n);
  item.kind = OutputSink::Kind::Channel;
  return Enqueue(std::move(item));
}

MMRESULT OutputPump::SendBytes(std::vector<BYTE> bytes) {
  if (bytes.empty()) return MMSYSERR_NOERROR;
  Item item;
  item.bytes = std::move(bytes);
  return Enqueue(std::move(item));
}

MMRESULT OutputPump::Enqueue(Item item) {
  std::unique_lock lock(m_mutex);
  if (m_failure) return MIDIERR_DISCONNECTED;
  if (item.kind == OutputSink::Kind::Channel) ++m_channelsPending;
  if (m_busy || !m_queue.empty()) {
    m_queue.push_back(std::move(item));
    lock.unlock();
    m_wake.notify_one();
    return MMSYSERR_NOERROR;
  }
  // Idle: this thread hands on what may go now; while it does, m_busy keeps
  // the pump's thread and other senders behind it.
  m_busy = true;
  lock.unlock();
  const MMRESULT r = PumpNow(item);
  lock.lock();
  if (r == kUnfinished) {
    m_busy = false;
    m_queue.push_front(std::move(item));  // ahead of whatever came meanwhile
    lock.unlock();
    m_wake.notify_one();
    return MMSYSERR_NOERROR;
  }
  Finish(item, r, lock);
  const bool more = !m_queue.empty();
  lock.unlock();
  if (more) m_wake.notify_one();
  return MMSYSERR_NOERROR;
}

void OutputPump::Drain() {
  std::unique_lock lock(m_mutex);
  m_idle.wait(lock, [&] { return m_queue.empty() && !m_busy; });
}

void OutputPump::Run(std::stop_token stop) {
  std::stop_callback closeToo(stop, [this] { m_closing.request_stop(); });
  for (;;) {
    Item item;
    {
      std::unique_lock lock(m_mutex);
      if (!m_wake.wait(lock, stop, [&] { return !m_queue.empty() && !m_busy; })) return;
      item = std::move(m_queue.front());
      m_queue.pop_front();
      m_busy = true;
    }
    const bool channel = item.kind == OutputSink::Kind::Channel;
    const MMRESULT r = Pump(item, channel ? stop : m_closing.get_token());
    std::unique_lock lock(m_mutex);
    Finish(item, r, lock);
  }
}

void OutputPump::Finish(Item& item, MMRESULT r, std::unique_lock<std::mutex>& lock) {
  m_busy = false;
  if (item.kind == OutputSink::Kind::Channel) --m_channelsPending;
  if (r == MMSYSERR_NOERROR) {
    if (item.header) CompleteHeader(item.header);
  } else {
    if (item.header) CompleteHeader(item.header, MHDR_FAILED);
    if (r != kStopped) {
      m_failure = r;
      lock.unlock();
      FailAll();
      lock.lock();
    }
  }
  m_idle.notify_all();
}

namespace {
std::span<const BYTE> ItemBytes(const MIDIHDR* header, const std::vector<BYTE>& bytes) {
  if (!header) return bytes;
  return {reinterpret_cast<const BYTE*>(header->lpData), header->dwBufferLength};
}
}  // namespace

MMRESULT OutputPump::Pump(Item& item, std::stop_token stop) {
  const std::span<const BYTE> all = ItemBytes(item.header, item.bytes);
  // A channel message is never split.
  const std::size_t piece =
      item.kind == OutputSink::Kind::Channel ? all.size() : std::max<std::size_t>(1, m_sink->MaxPiece());
  if (item.header) m_pacer.StartBlock(all.size());
  MMRESULT r = MMSYSERR_NOERROR;
  while (item.handed < all.size()) {
    const std::size_t n = std::min(piece, all.size() - item.handed);
    if (!m_pacer.WaitToSend(n, stop)) {
      r = kStopped;
      break;
    }
    r = m_sink->Write(all.subspan(item.handed, n), item.kind);
    if (r) break;
    m_pacer.Sent(n);
    item.handed += n;
  }
  if (item.header) item.header->dwBytesRecorded = static_cast<DWORD>(item.handed);
  return r;
}

MMRESULT OutputPump::PumpNow(Item& item) {
  const std::span<const BYTE> all = ItemBytes(item.header, item.bytes);
  const std::size_t piece =
      item.kind == OutputSink::Kind::Channel ? all.size() : std::max<std::size_t>(1, m_sink->MaxPiece());
  if (item.header) m_pacer.StartBlock(all.size());
  while (item.handed < all.size()) {
    const std::size_t n = std::min(piece, all.size() - item.handed);
    const Clock::Duration wait = m_pacer.TimeToSend(n);
    if (wait > kSenderWait) return kUnfinished;
    if (wait > Clock::Duration::zero() && !m_pacer.WaitToSend(n, m_closing.get_token())) return kUnfinished;
    std::size_t taken = 0;
    const MMRESULT r = m_sink->WriteNow(all.subspan(item.handed, n), item.kind, taken);
    taken = std::min(taken, n);
    m_pacer.Sent(taken);
    item.handed += taken;
    if (r) {
      if (item.header) item.header->dwBytesRecorded = static_cast<DWORD>(item.handed);
      return r;
    }
    if (taken < n) return kUnfinished;
  }
  if (item.header) item.header->dwBytesRecorded = static_cast<DWORD>(item.handed);
  return MMSYSERR_NOERROR;
}

void OutputPump::FailAll() {
  std::deque<Item> rest;
  {
    std::lock_guard lock(m_mutex);
    rest.swap(m_queue);
    for (const Item& item : rest)
      if (item.kind == OutputSink::Kind::Channel) --m_channelsPending;
  }
  for (Item& item : rest) {
    if (item.header) {
      item.header->dwBytesRecorded = 0;
      CompleteHeader(item.header, MHDR_FAILED);
    }
  }
  m_idle.notify_all();
}

}  // namespace vmx::midi
