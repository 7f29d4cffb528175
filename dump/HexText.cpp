/*
 * Turns text that spells bytes as two hex digits into those bytes, and bytes back into such text.
 * Reading goes through a Cursor that moves one byte at a time, so its line and column point at the
 * fault when a token does not fit. ReadHexText then empties its output and hands back that
 * position with the kind of token expected, which HexErrorText turns into a message in either
 * language. LooksLikeHexText judges by the first token's first character alone, so a text it
 * accepts can still fail to read.
 */
#include "dump/HexText.h"

#include "dump/DumpCatalogue.h"
#include "dump/Report.h"

namespace vmx::dump {

namespace {

int HexValue(BYTE c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Blank(BYTE c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool Separator(BYTE c) { return Blank(c) || c == ','; }
bool Comment(BYTE c) { return c == ';' || c == '#'; }

// Walks the text keeping line and column. Only ASCII can come before a fault
// on its line (anything else is a fault itself, or in a comment that runs to
// the line's end), so a byte is a column.
struct Cursor {
  std::span<const BYTE> f;
  std::size_t at = 0;
  std::uint64_t line = 1, column = 1;

  bool End() const { return at >= f.size(); }
  // Past the end this gives 0, which is no digit, separator or comment sign, so callers can look
  // ahead without a bounds check. A real zero byte looks the same; only End() tells them apart.
  BYTE Peek(std::size_t ahead = 0) const { return at + ahead < f.size() ? f[at + ahead] : 0; }
  // Must not be called at the end: the index is not checked.
  void Next() {
    const BYTE c = f[at++];
    if (c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  void SkipBom() {
    // The column stays at 1, so the mark does not shift the positions reported for the first line.
    if (f.size() >= 3 && f[0] == 0xEF && f[1] == 0xBB && f[2] == 0xBF) at = 3;
  }
  // Blanks, commas and comments.
  void SkipSpace() {
    while (!End()) {
      if (Separator(Peek())) Next();
      else if (Comment(Peek()))
        while (!End() && Peek() != '\n') Next();
      else break;
    }
  }
};

const MessageRecord& ExpectRow(HexExpect e) {
  switch (e) {
    case HexExpect::Byte: return dump_msg::kHexExpectByte;
    case HexExpect::Digit: return dump_msg::kHexExpectDigit;
    case HexExpect::Separator: return dump_msg::kHexExpectSeparator;
  }
  return dump_msg::kHexExpectByte;
}

}  // namespace

bool LooksLikeHexText(std::span<const BYTE> file) {
  Cursor c{file};
  c.SkipBom();
  c.SkipSpace();
  return !c.End() && HexValue(c.Peek()) >= 0;
}

bool ReadHexText(std::span<const BYTE> file, std::vector<BYTE>& out, HexError& error) {
  out.clear();
  Cursor c{file};
  c.SkipBom();
  auto fail = [&](HexExpect e) {
    error = {c.line, c.column, e};
    out.clear();
    return false;
  };
  while (true) {
    c.SkipSpace();
    // A text of nothing but blanks and comments succeeds with no bytes.
    if (c.End()) return true;
    if (c.Peek() == '0' && (c.Peek(1) == 'x' || c.Peek(1) == 'X')) {
      c.Next();
      c.Next();
      if (HexValue(c.Peek()) < 0) return fail(HexExpect::Digit);
    } else if (HexValue(c.Peek()) < 0) {
      return fail(HexExpect::Byte);
    }
    // Both branches above have made sure of this digit, so high is never -1.
    const int high = HexValue(c.Peek());
    c.Next();
    const int low = HexValue(c.Peek());
    if (low < 0) return fail(HexExpect::Digit);
    c.Next();
    out.push_back(static_cast<BYTE>(high << 4 | low));
    if (!c.End() && !Separator(c.Peek()) && !Comment(c.Peek())) return fail(HexExpect::Separator);
  }
}

std::string WriteHexText(std::span<const BYTE> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Exact: every byte writes two digits and is followed by one space or line feed.
  out.reserve(bytes.size() * 3);
  bool lineOpen = false;
  for (const BYTE b : bytes) {
    // An F0 while a line is open means the message before it had no F7; it still gets its own
    // line.
    if (b == 0xF0 && lineOpen) {
      out += '\n';
      lineOpen = false;
    }
    if (lineOpen) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
    lineOpen = true;
    if (b == 0xF7) {
      out += '\n';
      lineOpen = false;
    }
  }
  if (lineOpen) out += '\n';
  return out;
}

std::string HexErrorText(const HexError& error, bool japanese) {
  return Fill(dump_msg::kHexMalformed, japanese,
              {std::to_string(error.line), std::to_string(error.column), Fill(ExpectRow(error.expected), japanese)});
}

TwinText HexErrorTwin(const HexError& error) { return {HexErrorText(error, true), HexErrorText(error, false)}; }

}  // namespace vmx::dump
