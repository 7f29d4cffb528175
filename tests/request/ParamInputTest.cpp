// What the parameter dialog accepts as a value, and where each scroll code
// takes its scroll bar.
#include <gtest/gtest.h>

#include "framework/core/WinDefs.h"
#include "request/ParamInput.h"

namespace {

using vmx::ParamValueInRange;
using vmx::ParseParamValue;
using vmx::StepRange;
using vmx::StepScrollPosition;

TEST(ParamValue, OnlyAWholeSigned16BitNumberCounts) {
  struct Case {
    const char* text;
    std::optional<std::int16_t> value;
  } cases[] = {
      {"0", 0},          {"127", 127},       {" 42 ", 42},   {"-5", -5},
      {"32767", 32767},  {"-32768", -32768}, {"", {}},       {"-", {}},
      {"32768", {}},     {"-32769", {}},     {"12a", {}},    {"1.5", {}},
      {"+3", {}},        {"0x10", {}},       {"1 2", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseParamValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(ParamValue, MustLieInTheRangeAndAnEmptyRangeTakesNothing) {
  EXPECT_EQ(ParamValueInRange("0", 0, 127), 0);
  EXPECT_EQ(ParamValueInRange("127", 0, 127), 127);
  EXPECT_EQ(ParamValueInRange("128", 0, 127), std::nullopt);
  EXPECT_EQ(ParamValueInRange("-1", 0, 127), std::nullopt);
  for (const char* text : {"5", "10", "7"}) EXPECT_EQ(ParamValueInRange(text, 10, 5), std::nullopt) << text;
}

TEST(StepScroll, EveryCodeOfBothSensesStaysInTheRange) {
  const StepRange r{0, 127, 12};
  struct Case {
    const char* what;
    UINT code;
    int from, thumb;
    bool vertical;
    int to;
  } cases[] = {
      {"arrow left", SB_LINELEFT, 50, 0, false, 49},
      {"arrow right", SB_LINERIGHT, 50, 0, false, 51},
      {"shaft left", SB_PAGELEFT, 50, 0, false, 38},
      {"shaft right", SB_PAGERIGHT, 50, 0, false, 62},
      {"thumb released", SB_THUMBPOSITION, 50, 90, false, 90},
      {"thumb dragging", SB_THUMBTRACK, 50, 90, false, 50},
      {"left end", SB_LEFT, 50, 0, false, 0},
      {"right end leaves the position", SB_RIGHT, 50, 0, false, 50},
      {"end of drag", SB_ENDSCROLL, 50, 0, false, 50},
      {"arrow left at the minimum", SB_LINELEFT, 0, 0, false, 0},
      {"shaft left near the minimum", SB_PAGELEFT, 5, 0, false, 0},
      {"shaft right near the maximum", SB_PAGERIGHT, 120, 0, false, 127},
      {"thumb beyond the range", SB_THUMBPOSITION, 50, 300, false, 127},
      {"up means larger", SB_LINEUP, 50, 0, true, 51},
      {"down means smaller", SB_LINEDOWN, 50, 0, true, 49},
      {"page up", SB_PAGEUP, 50, 0, true, 62},
      {"page down", SB_PAGEDOWN, 50, 0, true, 38},
      {"top leaves the position", SB_TOP, 50, 0, true, 50},
      {"bottom is the smallest", SB_BOTTOM, 50, 0, true, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(StepScrollPosition(c.code, c.from, c.thumb, r, c.vertical), c.to) << c.what;
}

TEST(StepScroll, AnEmptyRangeMovesNothing) {
  for (UINT code : {SB_LINELEFT, SB_PAGERIGHT, SB_THUMBPOSITION, SB_LEFT, SB_RIGHT})
    EXPECT_EQ(StepScrollPosition(code, 10, 3, {10, 5, 1}, false), 10) << code;
}

}  // namespace
