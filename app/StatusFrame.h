// The sunken frame the panel paints around its status line.
#pragma once

#include <array>

#include "framework/core/WinDefs.h"

struct FrameLine {
  CPoint from, to;  // drawn from "from" up to, not including, "to"
  COLORREF color;
  bool operator==(const FrameLine&) const = default;
};

// The four lines for a status line at status (client coordinates): dark grey
// left and top, white right and bottom, 4 pixels out on the top-left and 3
// on the bottom-right.
std::array<FrameLine, 4> StatusFrameLines(const CRect& status);
