#include "dump/Reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "dump/Families.h"
#include "platform/StatusBytes.h"

namespace vmx::dump {

namespace {
constexpr BYTE kSox = 0xF0;
constexpr BYTE kEox = 0xF7;

constexpr std::uint64_t kHigh = 0x8080808080808080u, kEven = 0x00FF00FF00FF00FFu, kLanes = 0x0001000100010001u;

// The sum of a word's eight bytes, each below 0x80: pairs into 16-bit lanes,
// the lanes added by the multiplication into the top lane.
std::uint64_t WordSum(std::uint64_t w) { return ((w & kEven) + (w >> 8 & kEven)) * kLanes >> 48; }

// From p[i], the index of the first byte with its top bit set (n: none),
// the bytes before it added to sum and x. Eight bytes at a time:
// at 6 bytes a message this runs tens of millions of times a recording.
[[gnu::always_inline]] inline std::size_t ScanData(const BYTE* p, std::size_t i, std::size_t n, std::uint64_t& sum, BYTE& x) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t xw = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      const std::uint64_t high = w & kHigh;
      // The bytes before the first high bit (the lowest, in little-endian order).
      const unsigned bits = high ? static_cast<unsigned>(std::countr_zero(high)) & ~7u : 64;
      if (bits < 64) w &= (std::uint64_t{1} << bits) - 1;
      sum += WordSum(w);
      xw ^= w;
      if (bits < 64) {
        i += bits / 8;
        break;
      }
    }
    xw ^= xw >> 32;
    xw ^= xw >> 16;
    xw ^= xw >> 8;
    x ^= static_cast<BYTE>(xw);
    if (i + 8 <= n) return i;
  }
  for (; i < n && p[i] < 0x80; ++i) {
    sum += p[i];
    x ^= p[i];
  }
  return i;
}
}  // namespace

void Reader::FlushOutsideRun() {
  Item out;
  out.offset = m_outsideStart;
  out.length = m_outsideLength;
  out.fault = Fault::Outside;
  m_outsideLength = 0;
  m_sink(out);
}

void Reader::StartMessage(std::uint64_t at) {
  m_item = Item();
  m_item.offset = at;
  m_item.summary.head[0] = kSox;
  m_item.summary.headSize = 1;
  m_length = 1;
  m_planned = false;
  m_layout = NameLayout();
  m_inMessage = true;
}

void Reader::Plan() {
  m_planned = true;
  const std::size_t have = m_item.summary.headSize;
  m_layout = NameLayoutFor(m_item.summary.Head());
  if (m_layout.count == 0) return;
  // Names wholly or partly within the head are taken from it; the rest as
  // their bytes go by.
  std::string& names = m_item.summary.names;
  names.assign(m_layout.Bytes(), ' ');
  for (std::size_t w = 0; w < m_layout.count; ++w)
    for (std::size_t k = 0; k < m_layout.width; ++k) {
      const std::size_t at = m_layout.start + w * m_layout.stride + k;
      if (at < have) names[w * m_layout.width + k] = static_cast<char>(m_item.summary.head[at]);
    }
}

void Reader::Data(const BYTE* p, std::size_t n, std::uint64_t sum, BYTE x) {
  Summary& s = m_item.summary;
  s.sum += sum;
  s.xorAll ^= x;
  s.last = p[n - 1];
  std::size_t k = 0;
  for (; k < n && m_length < Summary::kHeadBytes; ++k, ++m_length) s.head[m_length] = p[k];
  s.headSize = static_cast<std::uint8_t>(std::min<std::uint64_t>(m_length, Summary::kHeadBytes));
  if (!m_planned && m_length >= Summary::kHeadBytes) Plan();
  if (k == n) return;
  const std::uint64_t base = m_length;
  m_length += n - k;
  for (std::size_t w = 0; w < m_layout.count; ++w) {
    const std::uint64_t from = m_layout.start + w * m_layout.stride;
    const std::uint64_t lo = std::max(from, base), hi = std::min(from + m_layout.width, m_length);
    for (std::uint64_t at = lo; at < hi; ++at)
      s.names[w * m_layout.width + (at - from)] = static_cast<char>(p[k + (at - base)]);
  }
}

// A whole message within one block, F0 to F7 with data bytes only between,
// told at once: what StartMessage, Data and EndMessage would make of it, in
// one go. Most messages of a recording come this way.
inline void Reader::Whole(const BYTE* m, std::size_t length, std::size_t readable, std::uint64_t offset,
                          std::uint64_t sum, BYTE x) {
  Item& item = m_item;
  item.offset = offset;
  item.length = length;
  item.fault = Fault::None;
  item.at = 0;
  item.status = 0;
  Summary& s = item.summary;
  const std::size_t have = std::min<std::size_t>(length - 1, Summary::kHeadBytes);
  // The head's bytes beyond headSize are kept zero, as a fresh item's are.
  if (have < s.headSize) std::memset(s.head.data() + have, 0, s.headSize - have);
  if (have < 8 && readable >= 8 && std::endian::native == std::endian::little) {
    // A short message's head in one word, the bytes after it masked off.
    std::uint64_t w;
    std::memcpy(&w, m, 8);
    w &= (std::uint64_t{1} << 8 * have) - 1;
    std::memcpy(s.head.data(), &w, 8);
  } else {
    std::memcpy(s.head.data(), m, have);
  }
  s.headSize = static_cast<std::uint8_t>(have);
  s.sum = sum;
  s.xorAll = x;
  s.last = length > 2 ? m[length - 2] : 0;
  const NameLayout layout = NameLayoutFor(s.Head());
  if (layout.count == 0) s.names.clear();
  else {
    s.names.assign(layout.Bytes(), ' ');
    for (std::size_t w = 0; w < layout.count; ++w)
      for (std::size_t k = 0; k < layout.width; ++k) {
        const std::size_t at = layout.start + w * layout.stride + k;
        if (at < length - 1) s.names[w * layout.width + k] = static_cast<char>(m[at]);
      }
  }
  m_sink(item);
}

void Reader::EndMessage(Fault fault, std::uint64_t length) {
  if (!m_planned) Plan();
  m_item.fault = fault;
  m_item.length = length;
  if (fault == Fault::NoEnd) m_item.at = m_item.offset + length;
  m_inMessage = false;
  m_sink(m_item);
}

void Reader::Feed(std::span<const BYTE> bytes) {
  const BYTE* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const std::uint64_t pos = m_offset + i;
    if (m_inMessage) {
      // A run up to the next F0 or F7; the first status byte in it is noted.
      std::uint64_t sum = 0;
      BYTE x = 0;
      std::size_t j = i;
      for (;;) {
        j = ScanData(p, j, n, sum, x);
        if (j == n) break;
        const BYTE b = p[j];
        if (b == kSox || b == kEox) break;
        if (m_item.fault == Fault::None) {
          m_item.fault = Fault::StatusInside;
          m_item.at = m_offset + j;
          m_item.status = b;
        }
        sum += b;
        x ^= b;
        ++j;
      }
      if (j > i) {
        Data(p + i, j - i, sum, x);
        i = j;
        continue;
      }
      if (p[i] == kEox) {
        EndMessage(m_item.fault == Fault::StatusInside ? Fault::StatusInside : Fault::None, m_length + 1);
        ++i;
      } else {
        // A new F0 cuts the message under way short.
        EndMessage(Fault::NoEnd, m_length);
        StartMessage(pos);
        ++i;
      }
      continue;
    }
    const BYTE b = p[i];
    if (b == kSox && m_whole) {
      FlushOutside();
      // Whole messages back to back, as a recording mostly is, in one loop.
      std::size_t end;
      while ((end = FirstStatusByte(p, i + 1, n)) < n && p[end] == kEox) {
        m_whole(m_offset + i, std::span<const BYTE>(p + i, end + 1 - i));
        i = end + 1;
        if (i == n || p[i] != kSox) break;
      }
      if (i < n && p[i] == kSox) {
        StartMessage(m_offset + i);
        ++i;
      }
    } else if (b == kSox) {
      FlushOutside();
      std::uint64_t sum = 0;
      BYTE x = 0;
      const std::size_t end = ScanData(p, i + 1, n, sum, x);
      if (end < n && p[end] == kEox) {
        Whole(p + i, end + 1 - i, n - i, pos, sum, x);
        i = end + 1;
        continue;
      }
      // Cut by the block's end, a status byte or the next F0: the bytes so
      // far are the message under way, the rest comes as it comes.
      StartMessage(pos);
      if (end > i + 1) Data(p + i + 1, end - i - 1, sum, x);
      i = end;
    } else if (b == kEox) {
      FlushOutside();
      Item stray;
      stray.offset = pos;
      stray.length = 1;
      stray.fault = Fault::StrayEnd;
      m_sink(stray);
      ++i;
    } else {
      std::size_t j = i;
      while (j < n && p[j] != kSox && p[j] != kEox) ++j;
      if (m_outsideLength == 0) m_outsideStart = pos;
      m_outsideLength += j - i;
      i = j;
    }
  }
  m_offset += n;
}

void Reader::Finish() {
  if (m_inMessage) EndMessage(Fault::NoEnd, m_length);
  FlushOutside();
}

std::vector<Item> ReadAll(std::span<const BYTE> bytes) {
  std::vector<Item> items;
  Reader reader([&](const Item& item) { items.push_back(item); });
  reader.Feed(bytes);
  reader.Finish();
  return items;
}

}  // namespace vmx::dump
