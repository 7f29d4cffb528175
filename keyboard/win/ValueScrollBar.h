// A vertical slider whose top is its largest value.
#pragma once

#include "framework/win/Controls.h"

class CValueScrollBar : public CScrollBar {
 public:
  virtual void SetRange(int min, int max, BOOL redraw);
  // m_nMax - the scroll position.
  virtual int GetValue() const;
  virtual void SetValue(int value, BOOL redraw);
  void SetPage(int page) { m_nPage = static_cast<short>(page); }
  // Moves the bar by a scroll notification of bar; false when bar is another
  // one. Every code of this bar counts, also those that leave it where it is.
  bool HandleScroll(UINT code, UINT thumbPos, CScrollBar* bar);

  short m_nMin = 0;
  short m_nMax = 0;
  short m_nPage = 0;
};
