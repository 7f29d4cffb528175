// Input blocks for tests of what a driver's input hands the program.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

#include "platform/midi/InputAssembler.h"

namespace vmx::test {

// Headers with their blocks, queued in an input assembler the way
// midiInAddBuffer does.
class QueuedHeaders {
 public:
  using Bytes = std::vector<BYTE>;
  QueuedHeaders(std::size_t count, std::size_t size) : m_blocks(count, std::vector<char>(size)), m_headers(count) {
    for (std::size_t i = 0; i < count; ++i) {
      m_headers[i].lpData = m_blocks[i].data();
      m_headers[i].dwBufferLength = static_cast<DWORD>(size);
    }
  }
  void Add(midi::InputAssembler& in, std::size_t i) {
    m_headers[i].dwFlags = MHDR_PREPARED | MHDR_INQUEUE;
    ASSERT_EQ(in.AddBuffer(&m_headers[i]), MMSYSERR_NOERROR);
  }
  void AddAll(midi::InputAssembler& in) {
    for (std::size_t i = 0; i < m_headers.size(); ++i) Add(in, i);
  }
  bool Done(std::size_t i) const { return m_headers[i].dwFlags.load() & MHDR_DONE; }
  Bytes Recorded(std::size_t i) const {
    const auto* p = reinterpret_cast<const BYTE*>(m_headers[i].lpData);
    return Bytes(p, p + m_headers[i].dwBytesRecorded);
  }
  // The recorded bytes of the done headers, in header order, up to the first not done.
  std::vector<Bytes> DoneBlocks() const {
    std::vector<Bytes> out;
    for (std::size_t i = 0; i < m_headers.size() && Done(i); ++i) out.push_back(Recorded(i));
    return out;
  }
  MIDIHDR& operator[](std::size_t i) { return m_headers[i]; }
  std::size_t Count() const { return m_headers.size(); }
  // The program's side on a thread of its own: every block in queue order
  // once it is done, its bytes kept and the block handed back at once, until
  // total bytes came. With each, every block must hold that many.
  Bytes TakeEveryBlock(midi::InputAssembler& in, std::size_t total, std::size_t each = 0) {
    Bytes got;
    for (std::size_t next = 0; got.size() < total;) {
      if (!(m_headers[next].dwFlags.load(std::memory_order_acquire) & MHDR_DONE)) {
        std::this_thread::yield();
        continue;
      }
      const std::vector<BYTE> b = Recorded(next);
      if (each && b.size() != each) {
        ADD_FAILURE() << "the block at byte " << got.size() << " holds " << b.size() << " bytes";
        return got;
      }
      got.insert(got.end(), b.begin(), b.end());
      Add(in, next);
      next = (next + 1) % m_headers.size();
    }
    return got;
  }

 private:
  std::vector<std::vector<char>> m_blocks;
  std::vector<MIDIHDR> m_headers;
};

}  // namespace vmx::test
