// What a JACK input's process callback hands its reader thread: the events'
// bytes through a lock-free ring, and where the ring had no room for an event
// (a hole, with its place in the stream, so that the message it cuts ends
// there and the bytes are counted as lost).
//
// Put and EndCycle are the process callback's (real-time safe: no
// allocation, no lock); Drain is the reader's.
#pragma once

#include <jack/ringbuffer.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vmx::midi {

class InputAssembler;

class JackInputRing {
 public:
  // Every page of the ring is made present here, so that the process
  // callback never takes a page fault on its first pass (under memory
  // pressure a fault reclaims memory first, and the cycle comes too late).
  explicit JackInputRing(std::size_t bytes) : m_ring(jack_ringbuffer_create(bytes)) {
    if (!m_ring) return;
    jack_ringbuffer_mlock(m_ring);  // where the limit allows; kept in memory then too
    std::memset(m_ring->buf, 0, m_ring->size);
  }
  ~JackInputRing() {
    if (m_ring) jack_ringbuffer_free(m_ring);
  }
  JackInputRing(const JackInputRing&) = delete;
  JackInputRing& operator=(const JackInputRing&) = delete;

  bool Usable() const { return m_ring != nullptr; }

  // Process callback: one event's bytes, or a hole when the ring is full.
  // A cycle's events go into the room the ring had, made known together.
  void Put(const std::uint8_t* data, std::size_t size) noexcept;
  // Process callback, once a cycle's events are in: they are made known to
  // the reader, and the hole under way gets its place.
  void EndCycle() noexcept {
    Publish();
    PublishHole();
  }
  // Bytes made known and not yet drained.
  std::size_t Waiting() const noexcept { return jack_ringbuffer_read_space(m_ring); }
  // Reader: every byte put so far into the assembler, each hole counted lost where it was.
  void Drain(InputAssembler& to);

 private:
  void PublishHole() noexcept;
  void Publish() noexcept;  // the bytes put since the last, to the reader

  jack_ringbuffer_t* m_ring;
  // Events the full ring could not take: where each run of them was in the
  // stream (bytes written to the ring before it) and how many bytes it held.
  struct Hole {
    std::uint64_t at = 0;
    std::uint64_t bytes = 0;
  };
  std::array<Hole, 64> m_holes{};
  std::atomic<std::size_t> m_holeHead{0}, m_holeTail{0};
  std::atomic<std::uint64_t> m_lost{0};              // holes that found no place
  std::uint64_t m_ringWritten = 0, m_holeBytes = 0;  // process callback only
  jack_ringbuffer_data_t m_room[2]{};                // and the room it writes into,
  std::size_t m_put = 0;                             // of which it has filled this much
  std::uint64_t m_ringRead = 0;                      // reader only
};

}  // namespace vmx::midi
