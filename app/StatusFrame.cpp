#include "app/StatusFrame.h"

std::array<FrameLine, 4> StatusFrameLines(const CRect& status) {
  const int l = status.left - 4, t = status.top - 4, r = status.right + 3, b = status.bottom + 3;
  constexpr COLORREF dark = RGB(128, 128, 128), white = RGB(255, 255, 255);
  return {{
      {{l, t}, {l, b}, dark},
      {{l, t}, {r, t}, dark},
      {{r, b}, {r, t - 1}, white},
      {{r, b}, {l + 1, b}, white},
  }};
}
