/*
 * Checks the text helpers one by one with fixed strings: cutting and validating UTF-8, escaping
 * control characters, decoding code page 932, and ASCII-only case and path handling. Broken input
 * is part of the contract, since several cases pass stray or cut-off bytes and expect a defined
 * result.
 */
#include <gtest/gtest.h>

#include "platform/Text.h"

namespace {

TEST(Text, PrefixNeverCutsACharacter) {
  // Some literals are split in two because a hex escape takes in every hex digit that follows:
  // \xFFabc would be read as one number.
  struct Case {
    const char* name;
    std::string in;
    std::size_t chars;
    std::string out;
  } cases[] = {
      {"ascii", "SYNTH-A", 5, "SYNTH"},
      {"japanese", "音色番号", 2, "音色"},
      {"mixed", "A音B", 2, "A音"},
      {"shorter than limit", "ab", 39, "ab"},
      {"stray byte counts as one", "\xFF" "abc", 2, "\xFF" "a"},
      {"truncated sequence", "a\xE3\x81", 2, "a\xE3"},
  };
  for (const auto& c : cases) EXPECT_EQ(vmx::Utf8Prefix(c.in, c.chars), c.out) << c.name;
}

TEST(Text, BytePrefixNeverCutsACharacter) {
  EXPECT_EQ(vmx::Utf8PrefixBytes("音色番号", 7), "音色");  // 3 bytes each: the third would need 9
  EXPECT_EQ(vmx::Utf8PrefixBytes("ab", 10), "ab");
  EXPECT_EQ(vmx::Utf8PrefixBytes("a\xE3\x81", 2), "a\xE3") << "a broken sequence counts byte by byte";
}

TEST(Text, Utf8Validity) {
  EXPECT_TRUE(vmx::IsValidUtf8("plain [SYNTH]"));
  EXPECT_TRUE(vmx::IsValidUtf8("音色"));
  // 0x82 has the form of a continuation byte, so no character can begin with it.
  EXPECT_FALSE(vmx::IsValidUtf8("\x82\xA0"));           // code page 932 "あ"
  EXPECT_FALSE(vmx::IsValidUtf8("\xC0\x80"));           // overlong
  EXPECT_FALSE(vmx::IsValidUtf8("\xED\xA0\x80"));       // surrogate
  EXPECT_FALSE(vmx::IsValidUtf8("\xE3\x81"));           // cut short
}

TEST(Text, ControlCharactersAreShownEscapedForATerminal) {
  // The NUL case gives its length of 5, as the string would otherwise end at the NUL. A backslash
  // already in the text is not doubled, so the result cannot be turned back into the input with
  // certainty.
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"a title and colour change", "a\x1b]0;owned\x07\x1b[31mb", "a\\x1b]0;owned\\x07\\x1b[31mb"},
      {"line breaks and tabs", "one\ntwo\r\tthree", "one\\ntwo\\r\\tthree"},
      {"NUL and DEL", std::string("x\0y\x7Fz", 5), "x\\x00y\\x7fz"},
      {"a C1 control as UTF-8", "a\xC2\x9B" "31m", "a\\u009b31m"},
      {"a stray byte", "a\x9B" "31m\xFF", "a\\x9b31m\\xff"},
      {"printable text is left as it is", "音色 \\x1b [SYNTH]", "音色 \\x1b [SYNTH]"},
  };
  for (const auto& c : cases) EXPECT_EQ(vmx::EscapeControls(c.in), c.out) << c.name;
}

TEST(Text, Cp932Decoding) {
  // The second bytes 0x56 and 0x5A are ASCII letters on their own, so a lead byte must take its
  // partner with it.
  EXPECT_EQ(vmx::Cp932ToUtf8("\x82\xA0\x83\x56\x83\x93\x83\x5A"), "あシンセ");
  EXPECT_EQ(vmx::Cp932ToUtf8("\xB6\xC5"), "ｶﾅ");  // half-width katakana are single bytes
  EXPECT_EQ(vmx::Cp932ToUtf8("A\x82"), "A\xEF\xBF\xBD") << "a lead byte at the end becomes U+FFFD";
}

TEST(Text, UpperCasingTouchesOnlyAsciiLetters) {
  EXPECT_EQ(vmx::UpperAscii("f0 nn pp p1:0-9:label; ä音"), "F0 NN PP P1:0-9:LABEL; ä音");
}

}  // namespace

namespace {

TEST(Text, AppendPathAndAsciiCase) {
  struct Join {
    // A slash is added only between a non-empty folder and the name, and only if the folder does
    // not end in one.
    std::string dir;
    const char* name;
    const char* path;
  } joins[] = {{"", "a.ini", "a.ini"}, {"/", "a.ini", "/a.ini"}, {"d", "a.ini", "d/a.ini"}, {"d/", "a.ini", "d/a.ini"}};
  for (Join& j : joins) EXPECT_EQ(vmx::AppendPath(j.dir, j.name), j.path) << j.dir;

  EXPECT_TRUE(vmx::SameIgnoringAsciiCase("BulkReq.INI", "bulkreq.ini"));
  EXPECT_FALSE(vmx::SameIgnoringAsciiCase("bulkreq.ini", "bulkreq.in"));
  EXPECT_FALSE(vmx::SameIgnoringAsciiCase("Ä", "ä")) << "only a-z fold";
  EXPECT_FALSE(vmx::SameIgnoringAsciiCase("[", "{")) << "no folding outside the letters";
}

}  // namespace
