// Which messages of a file to take: "3,5-7" (and "9-" for the ninth to the
// last), by the numbers velmorax info gives them, from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "status/StatusRecord.h"

namespace vmx::dump {

struct Selection {
  struct Range {
    std::size_t first = 0, last = 0;  // last 0: to the end
  };
  std::vector<Range> ranges;  // as given; they may overlap
  bool Contains(std::size_t index) const;
  // The first number named that a file of count messages does not have
  // (count + 1 for a range that runs past its end, "9-" when there is no
  // ninth); 0 when it has them all.
  std::size_t FirstBeyond(std::size_t count) const;
};

enum class SelectionFault {
  Empty,     // nothing given, or an empty element ("3,,5")
  NotNumber, // something other than digits, a '-' and commas
  Zero,      // messages count from 1
  TooLarge,  // a number too large for any file
  Reversed,  // "7-5"
};

struct SelectionError {
  SelectionFault fault = SelectionFault::Empty;
  std::size_t column = 0;  // from 1, of the element at fault
};

// Digits, '-' and ',' only, blanks around elements allowed.
bool ParseSelection(std::string_view text, Selection& out, SelectionError& error);

// "--only 3,x: at column 3, ..." style texts: the element and what is wrong.
std::string SelectionErrorText(std::string_view text, const SelectionError& error, bool japanese);
TwinText SelectionErrorTwin(std::string_view text, const SelectionError& error);

}  // namespace vmx::dump
