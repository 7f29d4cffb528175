// A dump read into its messages: bytes in, in blocks of any size, and each
// message or framing fault out as soon as its last byte is in. Every byte of
// the input lands in exactly one item, so the items tile the input. Nothing
// of a message is kept beyond its first bytes, its sums and the few bytes a
// family asks for (patch names), so memory stays flat whatever the size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/Types.h"

namespace vmx::dump {

enum class Fault {
  None,          // a whole message, F0 ... F7, data bytes only between
  Outside,       // bytes outside any message (a run of them)
  StrayEnd,      // an F7 without its F0
  StatusInside,  // F0 ... F7 with a status byte inside (at)
  NoEnd,         // F0 ... without its F7: the next F0 or the input's end came first (at)
};

// Where in a message a family keeps names: count fields of width bytes,
// the first at start, each stride after the one before (message offsets).
struct NameLayout {
  std::size_t start = 0, width = 0, stride = 0, count = 0;
  std::size_t Bytes() const { return width * count; }
};

struct Summary {
  static constexpr std::size_t kHeadBytes = 32;
  std::array<BYTE, kHeadBytes> head{};  // the first bytes, F0 at [0]
  std::uint64_t sum = 0;   // of the data bytes after F0 (the check byte included)
  BYTE xorAll = 0;         // XOR of the same bytes
  BYTE last = 0;           // the last data byte: the check byte where there is one
  std::uint8_t headSize = 0;  // bytes of head filled (the F7 is never among them)
  std::string names;       // the bytes of the family's NameLayout, in order
  std::span<const BYTE> Head() const { return {head.data(), headSize}; }
};

struct Item {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  Fault fault = Fault::None;
  std::uint64_t at = 0;  // StatusInside: the first status byte; NoEnd: where it was cut
  BYTE status = 0;       // StatusInside: that byte
  Summary summary;       // for items that begin with F0
  bool StartsWithF0() const { return fault == Fault::None || fault == Fault::StatusInside || fault == Fault::NoEnd; }
  // The message's data length: its bytes between F0 and F7 (or the cut).
  std::uint64_t Body() const {
    if (fault == Fault::NoEnd) return length - 1;
    return StartsWithF0() ? length - 2 : 0;
  }
};

class Reader {
 public:
  using Sink = std::function<void(const Item&)>;
  // Which names a message keeps is asked of the families (NameLayoutFor)
  // once its head is in.
  explicit Reader(Sink sink) : m_sink(std::move(sink)) {}
  // Where only counting is wanted (millions of short messages): each whole
  // message that lies within one block, F0 to F7 with data bytes only
  // between, handed to whole as its bytes and offset, without a summary; the
  // rest still come to sink as items, all in the input's order.
  using WholeSink = std::function<void(std::uint64_t offset, std::span<const BYTE> message)>;
  Reader(Sink sink, WholeSink whole) : m_sink(std::move(sink)), m_whole(std::move(whole)) {}

  void Feed(std::span<const BYTE> bytes);
  // The input has ended: what is open is handed out (a message without its F7).
  void Finish();

  std::uint64_t Offset() const { return m_offset; }

 private:
  void StartMessage(std::uint64_t at);
  void EndMessage(Fault fault, std::uint64_t length);
  void FlushOutside() {
    if (m_outsideLength) FlushOutsideRun();
  }
  void FlushOutsideRun();
  // p[0, n) added to the message under way; sum and x are those bytes' sum and XOR.
  void Data(const BYTE* p, std::size_t n, std::uint64_t sum, BYTE x);
  // A whole message m[0, length) of plain data; readable: bytes that may be read from m.
  [[gnu::always_inline]] void Whole(const BYTE* m, std::size_t length, std::size_t readable, std::uint64_t offset,
                                    std::uint64_t sum, BYTE x);
  void Plan();

  Sink m_sink;
  WholeSink m_whole;
  std::uint64_t m_offset = 0;
  bool m_inMessage = false;
  bool m_planned = false;
  std::uint64_t m_outsideStart = 0, m_outsideLength = 0;
  Item m_item;
  NameLayout m_layout;
  std::uint64_t m_length = 0;  // of the message under way
};

// All items of a whole buffer, for tests and small inputs.
std::vector<Item> ReadAll(std::span<const BYTE> bytes);

}  // namespace vmx::dump
