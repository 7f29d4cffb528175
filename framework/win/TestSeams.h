// What tests use to drive windows without a person: a window-system instance,
// the user's actions on controls (through the real widgets, so handler tables
// and notifications run as they do for a user), timers fired on demand, and
// screenshots. The modal hook is in Dialog.h.
#pragma once

#include <string>
#include <vector>

#include "framework/win/Wnd.h"

namespace vmx::win {

// Creates the window system once per process (QT_QPA_PLATFORM, else offscreen)
// and registers the program's resources through install (may be null).
void EnsureApplication(void (*install)() = nullptr);
// Handles the window events that are waiting, deferred deletions included.
void ProcessEvents();

// A click on control id of parent; nothing when it is disabled or hidden.
void Click(CWnd& parent, int id);
// The window has been painted on the screen at least once.
bool PaintedOnce(const CWnd& window);
// A key pressed and released in window (at its focus control): VK_RETURN,
// VK_ESCAPE, VK_TAB, VK_SPACE, and the paging keys VK_PRIOR, VK_NEXT, VK_UP, VK_DOWN.
void PressKey(CWnd& window, int vk);
// The mouse wheel turned over control id of parent (WHEEL_DELTA a notch,
// positive away from the user).
void Wheel(CWnd& parent, int id, int delta);
// The user choosing entry index of a list box or combo box (notifications follow).
void SelectItem(CWnd& parent, int id, int index);
void DoubleClickItem(CWnd& parent, int id, int index);
// The user replacing the text of an edit.
void TypeText(CWnd& parent, int id, const std::string& text);
// The user on a scroll bar: SB_LINE*, SB_PAGE*, SB_TOP, SB_BOTTOM, each
// followed by SB_ENDSCROLL; SB_THUMBPOSITION drags the thumb to pos (track
// steps, the release, then SB_ENDSCROLL).
void Scroll(CWnd& parent, int id, UINT code, int pos = 0);
void ScrollBar(CScrollBar& bar, UINT code, int pos = 0);
// The mouse in window's client area: message is WM_LBUTTONDOWN, WM_LBUTTONUP,
// WM_RBUTTONDOWN, WM_RBUTTONUP or WM_MOUSEMOVE; keys are the MK_* buttons held
// once it has happened.
void Mouse(CWnd& window, UINT message, CPoint at, UINT keys);
// The system menu's Close.
void CloseWindow(CWnd& window);
// The user dragging a top-level window so its outer corner is at (x, y).
void DragWindow(CWnd& window, int x, int y);

// While one lives, timers started are only recorded: they fire through
// FireTimer alone, so no test depends on the clock.
class ScopedManualTimers {
 public:
  ScopedManualTimers();
  ~ScopedManualTimers();
  ScopedManualTimers(const ScopedManualTimers&) = delete;
  ScopedManualTimers& operator=(const ScopedManualTimers&) = delete;

 private:
  bool m_previous;
};

// Delivers WM_TIMER for id now; interval of a running timer, 0 when none.
void FireTimer(CWnd& window, UINT id);
UINT TimerInterval(const CWnd& window, UINT id);

// Id of the control with the keyboard focus in window, 0 when none.
int FocusedControlId(const CWnd& window);
// The top-level windows of the program that are open and shown.
std::vector<CWnd*> OpenWindows();
int OpenWindowCount();

// Whether the mouse over window shows cursor (AfxLoadCursor) now.
bool ShowsCursor(const CWnd& window, HCURSOR cursor);

// Saves what window shows (children included) as a PNG file.
bool SaveScreenshot(const CWnd& window, const std::string& path);
// Colour of one client pixel as window shows it.
COLORREF PixelAt(const CWnd& window, int x, int y);
// What window shows now, pixel by pixel (client coordinates).
class WindowPicture {
 public:
  explicit WindowPicture(const CWnd& window);
  COLORREF At(int x, int y) const;
  int Width() const { return m_width; }
  int Height() const { return m_height; }

 private:
  std::vector<COLORREF> m_pixels;
  int m_width = 0, m_height = 0;
};

}  // namespace vmx::win
