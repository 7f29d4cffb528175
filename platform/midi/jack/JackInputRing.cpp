/*
 * Passes input bytes between two threads without a lock: Put copies them into the ring's free
 * spans, and they become readable only when Publish advances the write pointer. Gaps travel beside
 * them in a fixed table, placed by running byte totals that each side keeps for itself. EndCycle
 * must follow a cycle's Puts, or the last bytes stay unseen until a later Publish.
 */
#include "platform/midi/jack/JackInputRing.h"

#include <algorithm>
#include <cstring>

#include "platform/midi/InputAssembler.h"

namespace vmx::midi {

void JackInputRing::Put(const std::uint8_t* data, std::size_t size) noexcept {
  // Out of room: what the reader has taken meanwhile is room again.
  if (m_room[0].len + m_room[1].len - m_put < size) Publish();
  if (m_room[0].len + m_room[1].len - m_put < size) {
    // Refused events in a row add up to one hole; Publish has just run, so the bytes before it are
    // already readable.
    m_holeBytes += size;
    return;
  }
  PublishHole();
  std::size_t n = 0;
  if (m_put < m_room[0].len) {
    n = std::min(size, m_room[0].len - m_put);
    std::memcpy(m_room[0].buf + m_put, data, n);
  }
  // With spans of 10 and 20 and m_put 6, 8 bytes split 4 and 4, the rest at offset 6 + 4 - 10 = 0.
  if (n < size) std::memcpy(m_room[1].buf + (m_put + n - m_room[0].len), data + n, size - n);
  m_put += size;
  m_ringWritten += size;
}

void JackInputRing::Publish() noexcept {
  if (m_put) jack_ringbuffer_write_advance(m_ring, m_put);
  m_put = 0;
  jack_ringbuffer_get_write_vector(m_ring, m_room);
}

void JackInputRing::PublishHole() noexcept {
  if (m_holeBytes == 0) return;
  const std::size_t head = m_holeHead.load(std::memory_order_relaxed);
  if (head - m_holeTail.load(std::memory_order_acquire) < m_holes.size()) {
    m_holes[head % m_holes.size()] = {m_ringWritten, m_holeBytes};
    m_holeHead.store(head + 1, std::memory_order_release);
  } else {
    m_lost.fetch_add(m_holeBytes, std::memory_order_relaxed);  // too many to place: counted all the same
  }
  m_holeBytes = 0;
}

void JackInputRing::Drain(InputAssembler& to) {
  for (;;) {
    // Bytes up to the next hole, then the hole.
    const std::size_t tail = m_holeTail.load(std::memory_order_relaxed);
    const bool hole = tail != m_holeHead.load(std::memory_order_acquire);
    const Hole next = hole ? m_holes[tail % m_holes.size()] : Hole{};
    jack_ringbuffer_data_t vec[2];
    jack_ringbuffer_get_read_vector(m_ring, vec);
    std::size_t total = vec[0].len + vec[1].len;
    // Stop at the hole: with 100 read, a hole at 130 and 50 waiting, this pass takes 30.
    if (hole) total = std::min<std::uint64_t>(total, next.at - m_ringRead);
    const std::size_t first = std::min(total, vec[0].len);
    if (first) to.Receive({reinterpret_cast<const BYTE*>(vec[0].buf), first});
    if (total > first) to.Receive({reinterpret_cast<const BYTE*>(vec[1].buf), total - first});
    jack_ringbuffer_read_advance(m_ring, total);
    m_ringRead += total;
    if (hole && m_ringRead == next.at) {
      to.CountLost(next.bytes);
      // The slot may be reused from here on; next is already a copy.
      m_holeTail.store(tail + 1, std::memory_order_release);
      continue;
    }
    if (total == 0) break;
  }
  if (const std::uint64_t lost = m_lost.exchange(0, std::memory_order_relaxed)) to.CountLost(lost);
}

}  // namespace vmx::midi
