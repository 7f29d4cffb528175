#include "dump/Reader.h"

#include <algorithm>

#include "dump/Families.h"

namespace vmx::dump {

namespace {
constexpr BYTE kSox = 0xF0;
constexpr BYTE kEox = 0xF7;
}  // namespace

std::uint64_t Item::Body() const {
  if (fault == Fault::NoEnd) return length - 1;
  return StartsWithF0() ? length - 2 : 0;
}

void Reader::FlushOutside() {
  if (m_outsideLength == 0) return;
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

void Reader::Data(const BYTE* p, std::size_t n) {
  Summary& s = m_item.summary;
  std::size_t k = 0;
  for (; k < n && m_length < Summary::kHeadBytes; ++k, ++m_length) {
    s.head[m_length] = p[k];
    s.sum += p[k];
    s.xorAll ^= p[k];
  }
  s.headSize = static_cast<std::uint8_t>(std::min<std::uint64_t>(m_length, Summary::kHeadBytes));
  if (!m_planned && m_length >= Summary::kHeadBytes) Plan();
  if (k == n) {
    if (n) s.last = p[n - 1];
    return;
  }
  const std::uint64_t base = m_length;
  std::uint64_t sum = 0;
  BYTE x = 0;
  for (std::size_t i = k; i < n; ++i) {
    sum += p[i];
    x ^= p[i];
  }
  s.sum += sum;
  s.xorAll ^= x;
  s.last = p[n - 1];
  m_length += n - k;
  for (std::size_t w = 0; w < m_layout.count; ++w) {
    const std::uint64_t from = m_layout.start + w * m_layout.stride;
    const std::uint64_t lo = std::max(from, base), hi = std::min(from + m_layout.width, m_length);
    for (std::uint64_t at = lo; at < hi; ++at)
      s.names[w * m_layout.width + (at - from)] = static_cast<char>(p[k + (at - base)]);
  }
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
      std::size_t j = i;
      for (; j < n; ++j) {
        const BYTE b = p[j];
        if (b < 0x80) continue;
        if (b == kSox || b == kEox) break;
        if (m_item.fault == Fault::None) {
          m_item.fault = Fault::StatusInside;
          m_item.at = m_offset + j;
          m_item.status = b;
        }
      }
      if (j > i) {
        Data(p + i, j - i);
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
    if (b == kSox) {
      FlushOutside();
      StartMessage(pos);
      ++i;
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
