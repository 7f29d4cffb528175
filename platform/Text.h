// UTF-8 helpers: every length limit counts characters, never cutting one in half.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vmx {

// Number of characters (code points) in valid UTF-8; a stray byte counts as one.
std::size_t Utf8Length(std::string_view s);

// The longest prefix of s holding at most maxChars characters.
std::string_view Utf8Prefix(std::string_view s, std::size_t maxChars);

// Length in bytes of the UTF-8 sequence that starts with lead byte b (1 for a stray byte).
std::size_t Utf8SequenceLength(unsigned char b);

// Bytes of the character at s[i] as stored: a truncated or malformed sequence
// counts its bytes one by one.
std::size_t Utf8CharLength(std::string_view s, std::size_t i);

// The longest prefix of s that fits in maxBytes without cutting a character.
std::string_view Utf8PrefixBytes(std::string_view s, std::size_t maxBytes);

bool IsValidUtf8(std::string_view s);

// s with every byte that starts no well-formed character replaced by U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view s);

// s as it may be printed to a terminal: every control character (C0, DEL,
// C1) and every byte that starts no well-formed character shown escaped
// (\n, \r, \t, \x1b, \u009b), so a name from outside can neither move the
// cursor, retitle or recolour the terminal, nor split a line. Everything
// else, backslashes included, is left as it is.
std::string EscapeControls(std::string_view s);

// Code page 932 (Shift-JIS with its extensions) to UTF-8; bytes that do not
// decode become U+FFFD so a bad file never makes a line disappear.
std::string Cp932ToUtf8(std::string_view s);

// Upper-cases a-z only, leaving every other byte (and so every multi-byte
// character) alone.
constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string UpperAscii(std::string_view s);
void UpperAsciiInPlace(std::string& s);
// a and b the same but for the case of a-z.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b);

// dir, a '/' unless dir is empty (the name stays relative) or ends in one,
// then name; returns dir.
std::string& AppendPath(std::string& dir, std::string_view name);

}  // namespace vmx
