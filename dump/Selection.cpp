/*
 * Reads a list of message numbers such as "3,5-7" into ranges, answers questions about them, and
 * words the error when the text is wrong. ParseSelection walks the text once, one element per turn
 * of its loop, and stops at the first fault with its column. Ranges stay as given, neither sorted
 * nor merged, so Contains and FirstBeyond look through the list and do not rely on its order.
 */
#include "dump/Selection.h"

#include <cstdio>
#include <limits>
#include <optional>

#include "dump/DumpCatalogue.h"
#include "dump/Report.h"

namespace vmx::dump {

namespace {

// Far beyond any file's messages (a 256 MiB file holds at most 128 Mi of
// them), and safe from overflow.
constexpr std::size_t kMaxIndex = 1'000'000'000;

bool Blank(char c) { return c == ' ' || c == '\t'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

const MessageRecord& FaultRow(SelectionFault f) {
  switch (f) {
    case SelectionFault::Empty: return dump_msg::kSelectionEmpty;
    case SelectionFault::NotNumber: return dump_msg::kSelectionNotNumber;
    case SelectionFault::Zero: return dump_msg::kSelectionZero;
    case SelectionFault::TooLarge: return dump_msg::kSelectionTooLarge;
    case SelectionFault::Reversed: return dump_msg::kSelectionReversed;
  }
  return dump_msg::kSelectionEmpty;
}

// The text as given, control characters and non-ASCII bytes shown escaped.
std::string Shown(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += ch;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += b == '\\' ? "\\\\" : buf;
    }
  }
  return out;
}

}  // namespace

// An open range has last 0, so only its first number limits it: "3,5-" holds 3 and everything from
// 5 on.
bool Selection::Contains(std::size_t index) const {
  for (const Range& r : ranges)
    if (index >= r.first && (r.last == 0 || index <= r.last)) return true;
  return false;
}

// Keeps the smallest number beyond the file: with count 6, "9,5-7" notes 9, then 7, and gives 7.
// The last of an open range is 0 and never exceeds count, so only its first can be noted.
std::size_t Selection::FirstBeyond(std::size_t count) const {
  std::size_t beyond = 0;
  auto note = [&](std::size_t n) {
    if (beyond == 0 || n < beyond) beyond = n;
  };
  for (const Range& r : ranges) {
    if (r.first > count) note(r.first);
    else if (r.last > count) note(count + 1);
  }
  return beyond;
}

// On failure error is set and out is left empty; on success error is not touched.
bool ParseSelection(std::string_view text, Selection& out, SelectionError& error) {
  out.ranges.clear();
  std::size_t i = 0;
  auto fail = [&](SelectionFault f, std::size_t at) {
    error = {f, at + 1};
    out.ranges.clear();
    return false;
  };
  // One number at i; 0 when there is none.
  auto number = [&](std::size_t& value) -> std::optional<SelectionFault> {
    const std::size_t start = i;
    value = 0;
    while (i < text.size() && Digit(text[i])) {
      // Tested before the multiplication, so value never passes kMaxIndex: 1000000000 is taken,
      // 1000000001 is not.
      if (value > (kMaxIndex - (text[i] - '0')) / 10) return SelectionFault::TooLarge;
      value = value * 10 + static_cast<std::size_t>(text[i] - '0');
      ++i;
    }
    if (i == start) return SelectionFault::Empty;
    if (value == 0) return SelectionFault::Zero;
    return std::nullopt;
  };
  while (true) {
    while (i < text.size() && Blank(text[i])) ++i;
    const std::size_t element = i;
    Selection::Range r;
    if (i >= text.size() || text[i] == ',') return fail(SelectionFault::Empty, element);
    if (!Digit(text[i])) return fail(SelectionFault::NotNumber, i);
    // A bad first number is reported at its element, a bad second one at its own start: "5-0"
    // gives Zero at column 3.
    if (const auto f = number(r.first)) return fail(*f, element);
    r.last = r.first;
    if (i < text.size() && text[i] == '-') {
      ++i;
      const std::size_t second = i;
      // A blank after the '-' also leaves the range open, so in "5- 7" the 7 is then refused as
      // NotNumber.
      if (i >= text.size() || text[i] == ',' || Blank(text[i])) {
        r.last = 0;  // to the end
      } else if (!Digit(text[i])) {
        return fail(SelectionFault::NotNumber, i);
      } else {
        if (const auto f = number(r.last)) return fail(*f, second);
        if (r.last < r.first) return fail(SelectionFault::Reversed, element);
      }
    }
    while (i < text.size() && Blank(text[i])) ++i;
    out.ranges.push_back(r);
    if (i >= text.size()) return true;
    if (text[i] != ',') return fail(SelectionFault::NotNumber, i);
    // A comma calls for another element, so "3," fails as Empty at column 3.
    ++i;
  }
}

std::string SelectionErrorText(std::string_view text, const SelectionError& error, bool japanese) {
  return Fill(dump_msg::kSelectionBad, japanese,
              {Shown(text), std::to_string(error.column), Fill(FaultRow(error.fault), japanese)});
}

// The Japanese text goes first, as in SmfErrorTwin.
TwinText SelectionErrorTwin(std::string_view text, const SelectionError& error) {
  return {SelectionErrorText(text, error, true), SelectionErrorText(text, error, false)};
}

}  // namespace vmx::dump
