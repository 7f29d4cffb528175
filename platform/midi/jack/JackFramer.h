// Cuts the byte stream queued for a JACK output port into JACK MIDI events.
//
// JACK receivers take one message an event, so a System-Exclusive message
// goes whole while it fits comfortably in a period's port buffer (up to
// `whole` bytes); a longer one goes in pieces of `piece` bytes, the first
// beginning with F0, the last ending with F7. Short messages go one an event,
// real-time bytes outside a message as events of their own. Bytes that belong
// to no message (data after an F7) go as they are, so nothing is lost.
//
// A message whose end has not come yet is held until it comes, the stream has
// been idle for a while (then what is there goes as a piece: a block that ends
// in the middle of a message is never held back for good), or it outgrows
// `whole`.
//
// Real-time safe: no allocation, no lock; it only reads the ring's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/StatusBytes.h"

namespace vmx::midi {

// The readable bytes of a ring buffer: up to two contiguous spans.
struct RingView {
  const std::uint8_t* first = nullptr;
  std::size_t firstSize = 0;
  const std::uint8_t* second = nullptr;
  std::size_t secondSize = 0;

  std::size_t size() const { return firstSize + secondSize; }
  // The bytes from offset n on.
  RingView From(std::size_t n) const {
    if (n < firstSize) return {first + n, firstSize - n, second, secondSize};
    return {second + (n - firstSize), secondSize - (n - firstSize), nullptr, 0};
  }
  std::uint8_t operator[](std::size_t i) const { return i < firstSize ? first[i] : second[i - firstSize]; }
  void CopyTo(std::uint8_t* out, std::size_t n) const;
};

class JackFramer {
 public:
  struct Event {
    std::size_t size = 0;    // 0: nothing to send yet
    bool continues = false;  // a piece of a System-Exclusive message whose end is still to come
  };

  JackFramer(std::size_t whole, std::size_t piece) : m_whole(whole), m_piece(piece < whole ? piece : whole) {}

  // The next event at the front of the stream; idle says no byte has been
  // added for a while, so a held message goes out as it is.
  Event Next(const RingView& bytes, bool idle) const;
  // What Next gives when the n contiguous bytes at p (the front of the
  // stream) begin with a whole System-Exclusive message that goes as one
  // event, as dumps are made of; 0 when Next must look. Inline, so that a
  // cycle of small messages costs no call and no view per event.
  std::size_t WholeAt(const std::uint8_t* p, std::size_t n) const {
    if (m_continuing || n < 2 || p[0] != 0xF0) return 0;
    const std::size_t limit = n < m_whole ? n : m_whole;
    const std::size_t i = FirstStatusByte(p, 1, limit);
    return i < limit && p[i] == 0xF7 ? i + 1 : 0;
  }
  // The event was sent; the next one follows it.
  void Sent(const Event& e) { m_continuing = e.continues; }

  std::size_t Whole() const { return m_whole; }
  std::size_t Piece() const { return m_piece; }

 private:
  Event Run(const RingView& bytes, bool idle, bool sysex) const;

  std::size_t m_whole;
  std::size_t m_piece;
  bool m_continuing = false;  // in the middle of a message sent in pieces
};

}  // namespace vmx::midi
