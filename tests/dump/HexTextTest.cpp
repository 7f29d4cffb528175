// Hex text: each allowed form read, each refused one named by line and
// column, how a file is told to be hex text, and the writer read back.
#include <gtest/gtest.h>

#include <string>

#include "dump/HexText.h"
#include "dump/Reader.h"
#include "dump/Smf.h"
#include "tests/support/Dumps.h"

namespace {

using vmx::dump::HexError;
using vmx::dump::HexExpect;
using vmx::dump::LooksLikeHexText;
using vmx::dump::ReadHexText;
using vmx::test::dumps::Bytes;

// Takes each char as the byte with the same bits, so "\xF0" becomes 0xF0 even where char is
// signed. A plain literal passed in ends at its first NUL, so a text with a NUL inside has to come
// as a std::string built with its length.
Bytes Of(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(HexText, ReadsEachAllowedForm) {
  struct Case {
    const char* name;
    const char* text;
    Bytes want;
  } cases[] = {
      {"blanks", "F0 43 00 09 F7", {0xF0, 0x43, 0x00, 0x09, 0xF7}},
      {"lower case, tabs, lines, CR LF", "f0\t7d\r\n0a\n\nf7\r\n", {0xF0, 0x7D, 0x0A, 0xF7}},
      {"commas, with and without blanks, one at the end", "F0,41, 10 ,F7,", {0xF0, 0x41, 0x10, 0xF7}},
      {"0x prefixes, both cases", "0xF0 0X7D 0x00, 0xf7", {0xF0, 0x7D, 0x00, 0xF7}},
      {"comments of both kinds, after bytes and on lines of their own",
       "; a voice\n# from the manual: F0 00\nF0 7D ; maker\n01 # data\nF7", {0xF0, 0x7D, 0x01, 0xF7}},
      {"a comment with any characters, then no new line at the end", "F0 F7 ; 音色 \x01\xFF", {0xF0, 0xF7}},
      {"a byte-order mark first", "\xEF\xBB\xBF" "F0 F7", {0xF0, 0xF7}},
      {"only comments: nothing", "; nothing here\n", {}},
  };
  for (const Case& c : cases) {
    // A byte is left in the result beforehand, so the case with only comments passes only if the
    // reader replaces old contents instead of appending to them.
    Bytes got = {0x55};
    HexError error;
    ASSERT_TRUE(ReadHexText(Of(c.text), got, error)) << c.name << ": " << error.line << ":" << error.column;
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// Lines and columns count from 1, and the column is that of the character where the expected thing
// is lacking. In "F0 430 F7" the byte 43 ends at column 5, so the 0 at column 6 stands where a
// separator was due. In "F0 0x" the text ends at column 5, and the missing digit is named one past
// it, at 6.
TEST(HexText, RefusesAnythingElseNamingLineAndColumn) {
  struct Case {
    const char* name;
    // A std::string, not a const char* as above, because the case with a NUL must keep all 7 of
    // its characters.
    std::string text;
    std::uint64_t line, column;
    HexExpect expected;
  } cases[] = {
      {"a single digit", "F0 4 F7", 1, 5, HexExpect::Digit},
      {"three digits", "F0 430 F7", 1, 6, HexExpect::Separator},
      {"digits run together", "F04300F7", 1, 3, HexExpect::Separator},
      {"a letter that is no hex digit", "F0 4G", 1, 5, HexExpect::Digit},
      {"a word", "F0\nvoice F7", 2, 1, HexExpect::Byte},
      {"0x with nothing after it", "F0 0x", 1, 6, HexExpect::Digit},
      {"0x with one digit", "F0 0xF F7", 1, 7, HexExpect::Digit},
      {"a bare x", "F0 x43", 1, 4, HexExpect::Byte},
      {"an h suffix", "F0 43h", 1, 6, HexExpect::Separator},
      {"a dollar prefix", "$F0", 1, 1, HexExpect::Byte},
      {"a comment mark glued to a byte is allowed, a slash comment is not", "F0;x\n// F7", 2, 1, HexExpect::Byte},
      {"a NUL byte", std::string("F0 \0 F7", 7), 1, 4, HexExpect::Byte},
      {"a raw byte after the text", "F0 F7\n\xF0", 2, 1, HexExpect::Byte},
  };
  for (const Case& c : cases) {
    Bytes got;
    HexError error;
    EXPECT_FALSE(ReadHexText(Of(c.text), got, error)) << c.name;
    // Many cases begin with a good F0, yet nothing of it may remain: a refused text gives no bytes
    // at all, not the ones read before the error.
    EXPECT_TRUE(got.empty()) << c.name;
    EXPECT_EQ(error.line, c.line) << c.name;
    EXPECT_EQ(error.column, c.column) << c.name;
    EXPECT_EQ(static_cast<int>(error.expected), static_cast<int>(c.expected)) << c.name;
  }
}

TEST(HexText, ErrorNamesLineAndColumnInBothLanguages) {
  const HexError e{3, 7, HexExpect::Separator};
  EXPECT_EQ(vmx::dump::HexErrorText(e, false), "hex text: line 3, column 7: expected white space, a comma or a comment");
  EXPECT_EQ(vmx::dump::HexErrorTwin(e).jp, "16進テキストの 3 行 7 桁目には空白、コンマまたはコメントが必要です");
}

// What counts is the first thing after a byte-order mark, blanks and comments: it must be a byte
// in hex digits. Prose with hex bytes further on is therefore not hex text. Neither is a file with
// only a comment, although ReadHexText accepts such a text and gives no bytes for it.
TEST(HexText, IsToldFromRawDumpsMidiFilesAndOtherFiles) {
  struct Case {
    const char* name;
    std::string file;
    bool hex;
  } cases[] = {
      {"hex bytes", "F0 43 F7", true},
      {"0x first", "0xF0", true},
      {"comments and blanks first", "\xEF\xBB\xBF ; dump\n\n# more\n  f0 f7", true},
      {"a raw dump", "\xF0\x43\xF7", false},
      {"a MIDI file", "MThd\0\0\0\6", false},
      {"a binary file", std::string("\0\1\2", 3), false},
      {"prose", "Voice dump: F0 43 F7", false},
      {"nothing but a comment", "; F0 F7", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeHexText(Of(c.file)), c.hex) << c.name;
}

TEST(HexText, WritesOneMessagePerLineThatReadsBackByteForByte) {
  // Every byte value, inside and outside messages.
  Bytes all;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never reach 256.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
  // The pieces put line breaks to the test: messages back to back, bytes outside any message, an
  // F0 and an F7 among all the other values, and a last message with no F7.
  const Bytes dump = vmx::test::dumps::Concat(
      {{0xF0, 0x43, 0x10, 0xF7}, {0xF0, 0x7D, 0xF7}, {0x01, 0x02}, {0xF0, 0x00, 0xF7}, all, {0xF0, 0x41}});
  const std::string text = vmx::dump::WriteHexText(dump);
  // The 30 characters are 12 for the first message with its new line, 9 for the second, 6 for the
  // loose bytes 01 02, and 3 for the start of the next message. They show a line ending after an
  // F7 and also before an F0.
  EXPECT_EQ(text.substr(0, 30), "F0 43 10 F7\nF0 7D F7\n01 02\nF0 ");
  EXPECT_EQ(text.back(), '\n');
  Bytes back;
  HexError error;
  ASSERT_TRUE(ReadHexText(Of(text), back, error));
  EXPECT_EQ(back, dump);
  // An empty dump gives an empty text, without even the new line that ends the text above.
  EXPECT_EQ(vmx::dump::WriteHexText({}), "");
}

}  // namespace
