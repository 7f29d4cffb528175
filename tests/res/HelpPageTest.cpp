// The help page as a browser lays it out: a line break in the source is a
// space on the page, and a space between two Japanese characters is a stray
// gap in the sentence ("を ファイル").
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

namespace {

std::string ReadHelpPage() {
  const char* src = std::getenv("VMX_SOURCE_DIR");
  if (!src) return {};
  std::ifstream f(std::string(src) + "/res/help/index.html", std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The code point at s[i] (UTF-8), and its length in n.
char32_t CodePoint(std::string_view s, std::size_t i, std::size_t& n) {
  const auto b = static_cast<unsigned char>(s[i]);
  n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (i + n > s.size()) n = 1;
  char32_t c = n == 1 ? b : b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return c;
}

// Kana, CJK ideographs, Japanese punctuation and full-width forms: characters
// that take no space between them.
bool Japanese(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// The page's text as laid out: inline markup dropped, other elements (and
// what pre and style hold) as a break that joins nothing, the blanks of code
// as a mark that is no gap.
std::string LaidOutText(std::string_view html) {
  static const std::set<std::string_view> kInline = {"a", "b", "code", "em", "i", "kbd", "small", "span", "strong"};
  std::string text;
  std::size_t i = 0;
  bool code = false;  // inside code a blank is part of what is quoted (a command line)
  while (i < html.size()) {
    if (html[i] != '<') {
      const char c = html[i++];
      text += code && (c == ' ' || c == '\n') ? '\x02' : c;
      continue;
    }
    const std::size_t close = html.find('>', i);
    if (close == std::string_view::npos) break;
    std::string_view tag = html.substr(i + 1, close - i - 1);
    const bool end = tag.starts_with('/');
    if (end) tag.remove_prefix(1);
    tag = tag.substr(0, tag.find_first_of(" \t\n/"));
    i = close + 1;
    if (tag == "code") code = !end;
    if (!end && (tag == "pre" || tag == "style")) {
      const std::size_t after = html.find("</" + std::string(tag), i);
      i = after == std::string_view::npos ? html.size() : after;
    }
    if (!kInline.count(tag)) text += '\x01';
  }
  return text;
}

TEST(HelpPage, NoSpaceOrLineBreakFallsBetweenTwoJapaneseCharacters) {
  const std::string html = ReadHelpPage();
  ASSERT_FALSE(html.empty()) << "res/help/index.html not found (VMX_SOURCE_DIR)";
  const std::string text = LaidOutText(html);
  char32_t before = 0;  // the last character before a run of white space
  std::size_t runStart = std::string::npos;
  for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
    const char32_t c = CodePoint(text, i, n);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (runStart == std::string::npos) runStart = i;
      continue;
    }
    if (runStart != std::string::npos && Japanese(before) && Japanese(c)) {
      // A few characters either side, cut at character boundaries.
      std::size_t at = runStart > 12 ? runStart - 12 : 0;
      while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
      std::size_t to = std::min(text.size(), i + n + 9);
      while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
      ADD_FAILURE() << "a gap between Japanese characters: \"" << text.substr(at, to - at) << "\"";
    }
    runStart = std::string::npos;
    before = c;
  }
}

TEST(HelpPage, TheScanSeesTheGapsItIsMeantToSee) {
  EXPECT_EQ(LaidOutText("<p>を\n<code>F0</code></p>"), "\x01を\nF0\x01");
  EXPECT_EQ(LaidOutText("<td>受信</td>\n<td>送信</td>"), "\x01受信\x01\n\x01送信\x01");
  EXPECT_EQ(LaidOutText("<pre>機器\n名</pre>x"), "\x01\x01x");
  EXPECT_EQ(LaidOutText("は <code>機器 種類</code>"), "は 機器\x02種類");
  std::size_t n = 0;
  EXPECT_TRUE(Japanese(CodePoint("）", 0, n)));
  EXPECT_EQ(n, 3u);
  EXPECT_FALSE(Japanese(CodePoint("A", 0, n)));
}

}  // namespace
