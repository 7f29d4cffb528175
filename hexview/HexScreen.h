// The hex viewer's screen as plain data and text, apart from the dialog so
// tests call it directly; the terminal's hexdump prints the same lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vmx::hexview {

constexpr unsigned kBytesPerLine = 16;
constexpr unsigned kLinesPerScreen = 16;
constexpr unsigned kScreenBytes = kBytesPerLine * kLinesPerScreen;
// Offset, blank, 16 cells of three, 16 characters, CR LF.
constexpr unsigned kFullLineChars = 4 + 1 + 3 * kBytesPerLine + kBytesPerLine + 2;

// Lines of a file of that many bytes; 64-bit, so a file of any size pages.
std::uint64_t LineCount(std::uint64_t fileLength);

// Appends one line of count bytes (1 to 16) that begin at offset in the file:
// the offset modulo 65536 in four upper-case hex digits and a blank, a cell
// "XX " per byte and three blanks per missing one, the bytes 0x20-0x7E as
// themselves and every other one as '.', not filled up; then lineEnd.
void AppendLine(std::string& text, std::uint64_t offset, const std::uint8_t* bytes, std::size_t count,
                std::string_view lineEnd);

// The text of the screen whose first byte is at base: data holds the n bytes
// read there (at most 256), maxLines bounds the lines (those the file had
// when it was opened, from the top line on). Every line ends in CR LF.
std::string FormatScreen(std::uint64_t base, const std::uint8_t* data, std::size_t n, std::uint64_t maxLines);

// The top line after a scroll code (SB_*), or nothing when the screen stays
// as it is (the thumb being dragged). thumbLine is the line the thumb was let
// go at. SB_TOP keeps the top line and SB_BOTTOM goes back to the beginning,
// as the viewer always has; the result lies within the file's lines.
std::optional<std::uint64_t> ScrolledTopLine(unsigned code, std::uint64_t topLine, std::uint64_t thumbLine,
                                             std::uint64_t lines);

// The scroll code a paging key stands for: Page Up SB_PAGEUP, Page Down
// SB_PAGEDOWN, Up SB_LINEUP, Down SB_LINEDOWN (VK_*); nothing for others.
std::optional<unsigned> ScrollCodeForKey(unsigned vk);

// A wheel's turn as lines: three a notch, as the scroll bar moves under the
// wheel; what is left of a part of a notch stays in rest for the next turn.
struct WheelLines {
  unsigned code = 0;   // SB_LINEUP (turned away from the user) or SB_LINEDOWN
  unsigned count = 0;  // lines, one code each
};
WheelLines WheelScroll(int& rest, int delta);

// A scroll bar holds int positions. Up to that many lines a position is a
// line; beyond it positions spread evenly over the lines, so a file of any
// size still scrolls from its first line to its last.
int ScrollMax(std::uint64_t lines);
int ScrollPosForLine(std::uint64_t line, std::uint64_t lines);
std::uint64_t LineForScrollPos(int pos, std::uint64_t lines);

}  // namespace vmx::hexview
