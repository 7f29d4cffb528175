// The rules the parameter dialog applies, kept apart from its window: what a
// typed value must be, and where a scroll code moves the value's scroll bar.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/Types.h"

namespace vmx {

// The text as a signed 16-bit decimal number (blanks around it allowed), or
// nothing when it is none: empty, a sign alone, other characters, too large.
std::optional<std::int16_t> ParseParamValue(std::string_view text);

// The text as a number within min..max; nothing otherwise (always nothing
// when min > max).
std::optional<std::int16_t> ParamValueInRange(std::string_view text, std::int16_t min, std::int16_t max);

struct StepRange {
  std::int16_t min = 0;
  std::int16_t max = 0;
  std::int16_t page = 1;
};

// The position a scroll code leads to from pos, clamped to the range. A
// horizontal bar grows to the right; a vertical one grows upwards, so up means
// a larger value. SB_THUMBTRACK and unknown codes leave pos as it is.
int StepScrollPosition(UINT code, int pos, int thumb, const StepRange& range, bool vertical);

}  // namespace vmx
