// The sunken frame around the panel's status line, as geometry.
#include <gtest/gtest.h>

#include "app/StatusFrame.h"

namespace {

TEST(StatusFrame, LinesOfTheSunkenFrame) {
  constexpr COLORREF dark = RGB(128, 128, 128), white = RGB(255, 255, 255);
  const auto lines = StatusFrameLines(CRect(26, 14, 404, 66));
  const std::array<FrameLine, 4> expected = {{
      {{22, 10}, {22, 69}, dark},
      {{22, 10}, {407, 10}, dark},
      {{407, 69}, {407, 9}, white},
      {{407, 69}, {23, 69}, white},
  }};
  EXPECT_EQ(lines, expected);
}

}  // namespace
