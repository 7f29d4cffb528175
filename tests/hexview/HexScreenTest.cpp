// The hex screen's text and the scroll arithmetic, without any window.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "framework/core/WinDefs.h"
#include "hexview/HexScreen.h"

namespace {

using namespace vmx::hexview;
using Bytes = std::vector<std::uint8_t>;

std::string Screen(std::uint64_t base, const Bytes& data, std::uint64_t maxLines = kLinesPerScreen) {
  return FormatScreen(base, data.data(), data.size(), maxLines);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

TEST(HexScreen, LineCountRoundsUpAndHoldsFilesOver4GiB) {
  EXPECT_EQ(LineCount(0), 0u);
  EXPECT_EQ(LineCount(3), 1u);
  EXPECT_EQ(LineCount(16), 1u);
  EXPECT_EQ(LineCount(17), 2u);
  EXPECT_EQ(LineCount(0x100000001ull), 0x10000001ull);
}

TEST(HexScreen, ThreeLettersGiveOneLineOf58CharactersNotFilledUp) {
  const std::string text = Screen(0, {'a', 'b', 'c'});
  EXPECT_EQ(text, "0000 61 62 63 " + std::string(39, ' ') + "abc\r\n");
  EXPECT_EQ(text.size(), 58u);
}

TEST(HexScreen, SeventeenBytesGiveAFullLineAndOneWithASingleDot) {
  const Bytes data = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0x00, 0x7F, 0x00,
                      0x41, 0xF7, 0x41, 0x42, 0x43, 0x20, 0x7E, 0x80};
  const std::string text = Screen(0, data);
  EXPECT_EQ(text,
            "0000 F0 41 10 42 12 00 00 7F 00 41 F7 41 42 43 20 7E .A.B.....A.ABC ~\r\n"
            "0010 80 " + std::string(45, ' ') + ".\r\n");
  EXPECT_EQ(Lines(text)[0].size() + 2, kFullLineChars);
}

// Every byte value through one screen: the cells read back as the bytes, the
// character column shows 0x20-0x7E as themselves and everything else,
// 0x80-0xFF (halves of double-byte characters) included, as '.'.
TEST(HexScreen, AllByteValuesRoundTripThroughCellsAndCharacterColumn) {
  Bytes all(256);
  for (int b = 0; b < 256; ++b) all[b] = static_cast<std::uint8_t>(b);
  const std::vector<std::string> lines = Lines(Screen(0, all));
  ASSERT_EQ(lines.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    const std::string& line = lines[i];
    ASSERT_EQ(line.size(), kFullLineChars - 2) << i;
    EXPECT_EQ(std::strtoul(line.substr(0, 4).c_str(), nullptr, 16), static_cast<unsigned long>(i * 16));
    for (int j = 0; j < 16; ++j) {
      const int b = i * 16 + j;
      SCOPED_TRACE(b);
      EXPECT_EQ(std::strtoul(line.substr(5 + 3 * j, 2).c_str(), nullptr, 16), static_cast<unsigned long>(b));
      EXPECT_EQ(line[5 + 3 * j + 2], ' ');
      EXPECT_EQ(line[53 + j], b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : '.');
    }
  }
}

TEST(HexScreen, OffsetColumnIsTheOffsetModulo65536) {
  struct Case {
    std::uint64_t base;
    const char* offsets;  // of the two lines
  } cases[] = {
      {0xFFF0, "FFF0 0000"},
      {0x10000, "0000 0010"},
      {0x1234560, "4560 4570"},
      {0x100000000ull + 0xABC0, "ABC0 ABD0"},  // past 4 GiB
  };
  const Bytes data(20, 0x41);
  for (const Case& c : cases) {
    const std::vector<std::string> lines = Lines(Screen(c.base, data));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 4) + " " + lines[1].substr(0, 4), c.offsets) << std::hex << c.base;
  }
}

TEST(HexScreen, LinesStopAtTheBytesReadAndAtTheFilesLines) {
  const Bytes full(256, 0x55);
  EXPECT_EQ(Lines(Screen(0, full)).size(), 16u);  // 256 bytes: exactly one screen
  EXPECT_EQ(Lines(Screen(0, full, 3)).size(), 3u);  // the file grew since it was opened
  // 257 bytes at top line 16: one line with one byte.
  EXPECT_EQ(Screen(256, {0x55}), "0100 55 " + std::string(45, ' ') + "U\r\n");
  EXPECT_EQ(Screen(0, {}), "");  // an empty file
}

TEST(HexScreen, ScrollCodesMoveTheTopLineWithinTheFile) {
  constexpr std::uint64_t huge = 0x200000000ull;  // lines of a 128 GiB file
  struct Case {
    const char* name;
    unsigned code;
    std::uint64_t top, thumb, lines;
    std::optional<std::uint64_t> want;
  } cases[] = {
      {"page down in 20 lines", SB_PAGEDOWN, 0, 0, 20, 16},
      {"page down again shows the last line alone", SB_PAGEDOWN, 16, 0, 20, 19},
      {"page up", SB_PAGEUP, 19, 0, 20, 3},
      {"page up stops at 0", SB_PAGEUP, 3, 0, 20, 0},
      {"line down", SB_LINEDOWN, 5, 0, 20, 6},
      {"line down stops at the last line", SB_LINEDOWN, 19, 0, 20, 19},
      {"line up", SB_LINEUP, 5, 0, 20, 4},
      {"line up stops at 0", SB_LINEUP, 0, 0, 20, 0},
      {"thumb let go", SB_THUMBPOSITION, 2, 11, 20, 11},
      {"thumb past the end", SB_THUMBPOSITION, 2, 40, 20, 19},
      {"thumb dragged: nothing happens", SB_THUMBTRACK, 2, 11, 20, std::nullopt},
      {"SB_TOP keeps the top line", SB_TOP, 7, 0, 20, 7},
      {"SB_BOTTOM goes back to the start", SB_BOTTOM, 7, 0, 20, 0},
      {"SB_ENDSCROLL keeps it", SB_ENDSCROLL, 7, 0, 20, 7},
      {"no lines", SB_LINEDOWN, 0, 0, 0, 0},
      {"past 2^32 lines", SB_PAGEDOWN, 0xFFFFFFF8ull, 0, huge, 0x100000008ull},
      {"line up past 2^31", SB_LINEUP, 0x80000000ull, 0, huge, 0x7FFFFFFFull},
  };
  for (const Case& c : cases) EXPECT_EQ(ScrolledTopLine(c.code, c.top, c.thumb, c.lines), c.want) << c.name;
}

TEST(HexScreen, ScrollPositionsAreLinesUntilTheBarsRangeIsFull) {
  EXPECT_EQ(ScrollMax(0), 0);
  EXPECT_EQ(ScrollMax(17), 16);  // 257 bytes: range 0 to 16
  EXPECT_EQ(ScrollMax(0x10001), 0x10000);  // beyond the old 16-bit range
  EXPECT_EQ(ScrollPosForLine(0x10000, 0x10001), 0x10000);
  EXPECT_EQ(LineForScrollPos(0x10000, 0x10001), 0x10000u);
  EXPECT_EQ(LineForScrollPos(-3, 20), 0u);

  // More lines than positions: first and last line at the ends, positions
  // in order, each position's line put back at that position.
  const std::uint64_t lines = 0x300000000ull;
  EXPECT_EQ(ScrollMax(lines), INT_MAX);
  EXPECT_EQ(ScrollPosForLine(0, lines), 0);
  EXPECT_EQ(ScrollPosForLine(lines - 1, lines), INT_MAX);
  EXPECT_EQ(LineForScrollPos(INT_MAX, lines), lines - 1);
  std::uint64_t previous = 0;
  for (int pos : {1, 2, 1000, 0x40000000, INT_MAX - 1, INT_MAX}) {
    const std::uint64_t line = LineForScrollPos(pos, lines);
    EXPECT_GT(line, previous) << pos;
    EXPECT_EQ(ScrollPosForLine(line, lines), pos) << pos;
    previous = line;
  }
}

}  // namespace
