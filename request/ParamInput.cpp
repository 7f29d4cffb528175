#include "request/ParamInput.h"

#include <algorithm>
#include <charconv>

#include "framework/core/WinDefs.h"

namespace vmx {

std::optional<std::int16_t> ParseParamValue(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::int16_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int16_t> ParamValueInRange(std::string_view text, std::int16_t min, std::int16_t max) {
  const std::optional<std::int16_t> v = ParseParamValue(text);
  if (!v || *v < min || *v > max) return std::nullopt;
  return v;
}

int StepScrollPosition(UINT code, int pos, int thumb, const StepRange& range, bool vertical) {
  const int sense = vertical ? -1 : 1;  // the codes of a vertical bar count downwards
  int next = pos;
  switch (code) {
    case SB_LINELEFT: next = pos - sense; break;
    case SB_LINERIGHT: next = pos + sense; break;
    case SB_PAGELEFT: next = pos - sense * range.page; break;
    case SB_PAGERIGHT: next = pos + sense * range.page; break;
    case SB_THUMBPOSITION: next = thumb; break;
    // Of the far ends only left (horizontal) and bottom (vertical) move: both
    // to the smallest value; right and top leave the position.
    case SB_LEFT: if (vertical) return pos; next = range.min; break;
    case SB_RIGHT: if (!vertical) return pos; next = range.min; break;
    default: return pos;
  }
  if (range.min > range.max) return pos;  // no position fits an empty range
  return std::clamp(next, static_cast<int>(range.min), static_cast<int>(range.max));
}

}  // namespace vmx
