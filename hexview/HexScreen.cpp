/*
 * Turns file bytes into hex dump text and does the arithmetic of paging through them, without
 * touching a window or a file. A scroll code, key or wheel turn becomes a new top line, and
 * FormatScreen makes the text from the bytes the caller has read there. Line numbers are 64-bit
 * but scroll bar positions are int, so the last functions convert between the two. Nothing is kept
 * between calls: the caller holds the top line and the wheel's rest.
 */
#include "hexview/HexScreen.h"

#include <climits>

#include "framework/core/WinDefs.h"

namespace vmx::hexview {

namespace {
constexpr char kHex[] = "0123456789ABCDEF";
constexpr std::uint64_t kMaxPos = INT_MAX;
}  // namespace

std::uint64_t LineCount(std::uint64_t fileLength) {
  // Testing the remainder rounds up without a sum that could overflow: 33 bytes give 2 + 1 = 3
  // lines, 0 bytes give 0.
  return fileLength / kBytesPerLine + (fileLength % kBytesPerLine != 0);
}

void AppendLine(std::string& text, std::uint64_t offset, const std::uint8_t* bytes, std::size_t count,
                std::string_view lineEnd) {
  if (count > kBytesPerLine) count = kBytesPerLine;
  char line[kFullLineChars];
  char* p = line;
  // The mask drops everything above 16 bits: offset 0x1234A prints as 234A.
  for (int shift = 12; shift >= 0; shift -= 4) *p++ = kHex[(offset >> shift) & 0xF];
  *p++ = ' ';
  for (std::size_t j = 0; j < kBytesPerLine; ++j) {
    if (j < count) {
      *p++ = kHex[bytes[j] >> 4];
      *p++ = kHex[bytes[j] & 0xF];
    } else {
      *p++ = ' ';
      *p++ = ' ';
    }
    *p++ = ' ';
  }
  for (std::size_t j = 0; j < count; ++j) *p++ = bytes[j] >= 0x20 && bytes[j] <= 0x7E ? static_cast<char>(bytes[j]) : '.';
  text.append(line, static_cast<std::size_t>(p - line));
  text.append(lineEnd);
}

std::string FormatScreen(std::uint64_t base, const std::uint8_t* data, std::size_t n, std::uint64_t maxLines) {
  if (n > kScreenBytes) n = kScreenBytes;
  std::string text;
  text.reserve(kFullLineChars * kLinesPerScreen);
  for (std::size_t i = 0; i < LineCount(n) && i < maxLines; ++i) {
    const std::size_t first = i * kBytesPerLine;
    // n - first may be more than a line, and AppendLine cuts it to 16: with n = 20 the two calls
    // pass 20 and 4.
    AppendLine(text, base + first, data + first, n - first, "\r\n");
  }
  return text;
}

std::optional<std::uint64_t> ScrolledTopLine(unsigned code, std::uint64_t topLine, std::uint64_t thumbLine,
                                             std::uint64_t lines) {
  // Unsigned arithmetic with the steps up clamped at 0 stands in for the old
  // signed top line, so files past 2^31 lines step as the others do.
  std::uint64_t t = topLine;
  switch (code) {
    case SB_LINEUP: t = t >= 1 ? t - 1 : 0; break;
    case SB_LINEDOWN: t = t + 1; break;
    case SB_PAGEUP: t = t >= kLinesPerScreen ? t - kLinesPerScreen : 0; break;
    case SB_PAGEDOWN: t = t + kLinesPerScreen; break;
    case SB_THUMBPOSITION: t = thumbLine; break;
    case SB_THUMBTRACK: return std::nullopt;
    case SB_BOTTOM: t = 0; break;
    default: break;  // SB_TOP, SB_ENDSCROLL and the rest keep it
  }
  if (lines == 0) return 0;
  if (t >= lines) t = lines - 1;
  return t;
}

std::optional<unsigned> ScrollCodeForKey(unsigned vk) {
  switch (vk) {
    case VK_PRIOR: return SB_PAGEUP;
    case VK_NEXT: return SB_PAGEDOWN;
    case VK_UP: return SB_LINEUP;
    case VK_DOWN: return SB_LINEDOWN;
    default: return std::nullopt;
  }
}

WheelLines WheelScroll(int& rest, int delta) {
  constexpr int kLinesPerNotch = 3;
  constexpr int kPerLine = WHEEL_DELTA / kLinesPerNotch;
  // A turn back the other way starts afresh.
  if ((rest > 0 && delta < 0) || (rest < 0 && delta > 0)) rest = 0;
  rest += delta;
  // Division truncates toward zero, so the rest keeps the sign of the turn: at 40 units a line,
  // -100 gives 2 lines down and leaves -20.
  const int lines = rest / kPerLine;
  rest -= lines * kPerLine;
  return {lines > 0 ? SB_LINEUP : SB_LINEDOWN, static_cast<unsigned>(lines < 0 ? -lines : lines)};
}

int ScrollMax(std::uint64_t lines) {
  if (lines <= 1) return 0;
  return static_cast<int>(lines - 1 <= kMaxPos ? lines - 1 : kMaxPos);
}

int ScrollPosForLine(std::uint64_t line, std::uint64_t lines) {
  if (lines <= 1) return 0;
  const std::uint64_t last = lines - 1;
  if (line > last) line = last;
  if (last <= kMaxPos) return static_cast<int>(line);
  // The product can pass 64 bits for a large file, hence the 128-bit step.
  return static_cast<int>(static_cast<unsigned __int128>(line) * kMaxPos / last);
}

std::uint64_t LineForScrollPos(int pos, std::uint64_t lines) {
  if (lines <= 1 || pos <= 0) return 0;
  const std::uint64_t last = lines - 1;
  const std::uint64_t p = static_cast<std::uint64_t>(pos) > kMaxPos ? kMaxPos : static_cast<std::uint64_t>(pos);
  if (last <= kMaxPos) return p > last ? last : p;
  // Rounded up: the first line that ScrollPosForLine puts at this position.
  return static_cast<std::uint64_t>((static_cast<unsigned __int128>(p) * last + kMaxPos - 1) / kMaxPos);
}

}  // namespace vmx::hexview
