#include "platform/midi/jack/JackFramer.h"

#include <algorithm>
#include <cstring>

#include "platform/midi/OutputPump.h"

namespace vmx::midi {

namespace {
// A status byte that ends a System-Exclusive message unterminated (everything
// but F7, which ends it properly, and the real-time bytes, which may fall inside).
bool EndsMessage(std::uint8_t c) { return c >= 0x80 && c < 0xF8 && c != 0xF7; }

// The first byte with its top bit set in the view's bytes [from, limit), or limit.
std::size_t FirstStatus(const RingView& v, std::size_t from, std::size_t limit) {
  if (from < v.firstSize) {
    const std::size_t end = std::min(limit, v.firstSize);
    const std::size_t at = FirstStatusByte(v.first, from, end);
    if (at < end || end == limit) return at;
    from = end;
  }
  if (from >= limit) return limit;
  return v.firstSize + FirstStatusByte(v.second, from - v.firstSize, limit - v.firstSize);
}
}  // namespace

void RingView::CopyTo(std::uint8_t* out, std::size_t n) const {
  const std::size_t a = std::min(n, firstSize);
  std::memcpy(out, first, a);
  if (n > a) std::memcpy(out + a, second, n - a);
}

JackFramer::Event JackFramer::Next(const RingView& v, bool idle) const {
  const std::size_t n = v.size();
  if (n == 0) return {};
  const std::uint8_t b0 = v[0];
  if (m_continuing && !EndsMessage(b0)) return Run(v, idle, true);
  if (b0 == 0xF0) {
    const std::size_t limit = std::min(n, m_whole);
    for (std::size_t i = FirstStatus(v, 1, limit); i < limit; i = FirstStatus(v, i + 1, limit)) {
      if (v[i] == 0xF7) return {i + 1, false};
      if (EndsMessage(v[i])) return {i, false};
    }
    // No end among the first `whole` bytes: the message is longer than that.
    if (n >= m_whole) return {m_piece, true};
    if (idle) return {std::min(n, m_piece), true};
    return {};
  }
  if (b0 >= 0xF8 || b0 == 0xF7) return {1, false};  // real time, or an end with no start: alone
  if (b0 & 0x80) {
    const std::size_t len = std::max<std::size_t>(1, ShortMessageLength(b0));
    const std::size_t limit = std::min(n, len);
    for (std::size_t i = 1; i < limit; ++i)
      if (v[i] & 0x80) return {i, false};  // cut short by the next status
    if (n >= len) return {len, false};
    if (idle) return {n, false};
    return {};
  }
  return Run(v, idle, false);  // data bytes that belong to no message
}

JackFramer::Event JackFramer::Run(const RingView& v, bool idle, bool sysex) const {
  const std::size_t n = v.size();
  const std::size_t limit = std::min(n, m_piece);
  for (std::size_t i = FirstStatus(v, 0, limit); i < limit; i = FirstStatus(v, i + 1, limit)) {
    if (v[i] == 0xF7) return {i + 1, false};
    if (i > 0 && EndsMessage(v[i])) return {i, false};
  }
  if (n >= m_piece) return {m_piece, sysex};
  if (idle) return {n, sysex};
  return {};
}

}  // namespace vmx::midi
