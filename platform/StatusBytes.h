// The next byte with its top bit set (a MIDI status byte) in a run of data
// bytes, eight at a time: every reader of a dump looks for it per message.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vmx {

// The index of the first byte of p[from, n) with its top bit set, or n.
[[gnu::always_inline]] inline std::size_t FirstStatusByte(const std::uint8_t* p, std::size_t from, std::size_t n) {
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (const std::uint64_t high = w & 0x8080808080808080ull)
        return i + static_cast<std::size_t>(std::countr_zero(high)) / 8;
    }
  }
  for (; i < n; ++i)
    if (p[i] & 0x80) return i;
  return n;
}

}  // namespace vmx
