// The controls the program's windows hold: buttons (push, owner-drawn and
// bitmap buttons), static text, edits, list boxes, combo boxes, scroll bars.
#pragma once

#include <string>

#include "framework/win/Gdi.h"
#include "framework/win/Wnd.h"

constexpr int LB_ERR = -1;
constexpr int CB_ERR = -1;

// What an owner-drawn button is asked to draw.
struct DRAWITEMSTRUCT {
  CDC* pDC;
  CRect rcItem;
  bool selected;  // pressed
  bool focused;
  bool disabled;
};

class CButton : public CWnd {
 public:
  // Owner-drawn buttons draw themselves here; the others are drawn for them.
  virtual void DrawItem(DRAWITEMSTRUCT*) {}
};

// An owner-drawn button showing one image per state, copied unscaled.
class CBitmapButton : public CButton {
 public:
  // Resource names; null for an image the button does without. FALSE when
  // the normal image (or a named one) cannot be loaded.
  BOOL LoadBitmaps(const char* normal, const char* selected = nullptr, const char* focus = nullptr,
                   const char* disabled = nullptr);
  // Resizes the button to its normal image.
  void SizeToContent();
  void DrawItem(DRAWITEMSTRUCT* item) override;

  CBitmap m_bitmap, m_bitmapSel, m_bitmapFocus, m_bitmapDisabled;
};

class CStatic : public CWnd {};

class CEdit : public CWnd {
 public:
  // Selects characters start to end (-1: to the end).
  void SetSel(int start, int end);
  // A multi-line edit: sizes its font (a fixed-pitch one) so that lines lines
  // of columns characters just fit its text area, as large as they can be.
  void FitTextArea(int columns, int lines);
};

class CListBox : public CWnd {
 public:
  // Appends, or inserts in order when the list carries the sort style.
  int AddString(const std::string& text);
  // At index (-1: the end), whatever the sort style.
  int InsertString(int index, const std::string& text);
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;       // LB_ERR: none
  int SetCurSel(int index);    // -1 clears the selection; sends no notification
  int GetText(int index, std::string& text) const;  // length, or LB_ERR
};

// The open list of a drop-down is at least as wide as its longest entry, so a
// long name shows whole there even when the box cuts it.
class CComboBox : public CWnd {
 public:
  int AddString(const std::string& text);
  int InsertString(int index, const std::string& text);
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;       // CB_ERR: none
  int SetCurSel(int index);    // -1 clears the selection; sends no notification
  int GetLBText(int index, std::string& text) const;
  // Width of the open list in pixels; CB_ERR without a control.
  int GetDroppedWidth() const;
};

// Tips shown when the mouse rests on a window: one text per tool window,
// kept with that window.
class CToolTipCtrl {
 public:
  BOOL Create(CWnd* parent);
  BOOL AddTool(CWnd* tool, const std::string& text);
  void UpdateTipText(const std::string& text, CWnd* tool);
  void GetText(std::string& text, const CWnd* tool) const;

 private:
  CWnd* m_pParent = nullptr;
};

// The position is the program's: a scroll bar moves only when told to, and
// reports what the user did as scroll codes (SB_*) to its parent's
// WM_HSCROLL / WM_VSCROLL handler, SB_ENDSCROLL when the user lets go.
class CScrollBar : public CWnd {
 public:
  // A child scroll bar (SBS_VERT or SBS_HORZ in style) at rect in parent.
  BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  int GetScrollPos() const;
  int SetScrollPos(int pos, BOOL redraw = TRUE);  // returns the previous position
  void GetScrollRange(int* minPos, int* maxPos) const;
  void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE);
  BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH);
  void ShowScrollBar(BOOL show = TRUE);
};
