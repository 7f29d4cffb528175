#include "keyboard/win/ValueScrollBar.h"

#include "keyboard/KeyboardRules.h"

using namespace vmx::keyboard;

void CValueScrollBar::SetRange(int min, int max, BOOL redraw) {
  m_nMin = static_cast<short>(min);
  m_nMax = static_cast<short>(max);
  SetScrollRange(min, max, redraw);
}

int CValueScrollBar::GetValue() const { return SliderValue(m_nMax, GetScrollPos()); }

void CValueScrollBar::SetValue(int value, BOOL redraw) { SetScrollPos(SliderPosition(m_nMax, value), redraw); }

bool CValueScrollBar::HandleScroll(UINT code, UINT thumbPos, CScrollBar* bar) {
  if (bar != this) return false;
  // The thumb position comes as the old 16-bit value.
  const int thumb = static_cast<short>(thumbPos);
  SetScrollPos(ScrolledPosition(code, thumb, GetScrollPos(), m_nMin, m_nMax, m_nPage), TRUE);
  return true;
}
