#include "platform/Text.h"

#include <algorithm>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vmx {

std::size_t Utf8SequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 1;
}

std::size_t Utf8CharLength(std::string_view s, std::size_t i) {
  std::size_t n = Utf8SequenceLength(static_cast<unsigned char>(s[i]));
  if (n == 1 || i + n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

std::string_view Utf8PrefixBytes(std::string_view s, std::size_t maxBytes) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t n = Utf8CharLength(s, i);
    if (i + n > maxBytes) break;
    i += n;
  }
  return s.substr(0, i);
}

std::size_t Utf8Length(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); i += Utf8CharLength(s, i)) ++count;
  return count;
}

std::string_view Utf8Prefix(std::string_view s, std::size_t maxChars) {
  // Plain ASCII, a byte a character, is nearly every name.
  std::size_t i = 0;
  const std::size_t ascii = std::min(s.size(), maxChars);
  while (i < ascii && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  if (i == s.size() || i == maxChars) return s.substr(0, i);
  maxChars -= i;
  for (std::size_t n = 0; i < s.size() && n < maxChars; ++n) i += Utf8CharLength(s, i);
  return s.substr(0, i);
}

namespace {

// Bytes of the well-formed character at s[i] (no overlong form, no surrogate,
// nothing above U+10FFFF); 0 when none starts there.
std::size_t ValidSequenceAt(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = Utf8SequenceLength(b);
  if (n == 1) return b < 0x80 ? 1 : 0;
  if (i + n > s.size()) return 0;
  unsigned cp = b & (0xFF >> (n + 1));
  for (std::size_t k = 1; k < n; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr unsigned kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    // Plain ASCII eight bytes at a time: most of any text file.
    std::uint64_t eight;
    if (i + 8 <= s.size()) {
      std::memcpy(&eight, s.data() + i, 8);
      if ((eight & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    const std::size_t n = ValidSequenceAt(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string ReplaceInvalidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = ValidSequenceAt(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string EscapeControls(std::string_view s) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size());
  const auto hex = [&](const char* prefix, unsigned v, int digits) {
    out += prefix;
    for (int d = digits - 1; d >= 0; --d) out += kDigits[(v >> (4 * d)) & 0xF];
  };
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = ValidSequenceAt(s, i);
    if (n == 0) {
      hex("\\x", b, 2);  // a stray byte: some terminals take 0x9B as the start of a command
      ++i;
      continue;
    }
    if (b == '\n') out += "\\n";
    else if (b == '\r') out += "\\r";
    else if (b == '\t') out += "\\t";
    else if (b < 0x20 || b == 0x7F) hex("\\x", b, 2);
    else if (b == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0)
      hex("\\u", static_cast<unsigned char>(s[i + 1]), 4);
    else out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

std::string Cp932ToUtf8(std::string_view s) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(s);
  out.reserve(s.size() * 3 / 2 + 8);
  char* in = const_cast<char*>(s.data());
  std::size_t inLeft = s.size();
  char buf[1024];
  while (inLeft > 0) {
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buf, static_cast<std::size_t>(o - buf));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out += "\xEF\xBF\xBD";  // U+FFFD for the byte that does not decode
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  return out;
}

void UpperAsciiInPlace(std::string& s) {
  for (char& c : s) c = UpperAscii(c);
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

std::string& AppendPath(std::string& dir, std::string_view name) {
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  dir += name;
  return dir;
}

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  UpperAsciiInPlace(r);
  return r;
}

}  // namespace vmx
