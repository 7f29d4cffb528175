// CWnd: one window of the framework (a dialog, a frame window or a control),
// with the operations the program calls on windows and the default handling
// its handler tables fall back on.
#pragma once

#include <string>

#include "framework/win/MessageMap.h"
#include "framework/win/Win.h"

class CScrollBar;

struct CREATESTRUCT {
  int x, y, cx, cy;
  DWORD style;
  const char* name;
  CWnd* parent;
};

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }

  void SetWindowText(const std::string& text);
  std::string GetWindowText() const;
  // Returns whether the window was disabled before.
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  // Returns whether the window was visible before.
  BOOL ShowWindow(int cmd);
  BOOL IsWindowVisible() const;
  CWnd* SetFocus();
  // The window holding the keyboard focus, or null.
  static CWnd* GetFocus();
  int GetDlgCtrlID() const;
  CWnd* GetParent() const;

  // Outer rectangle on the screen.
  void GetWindowRect(CRect* rect) const;
  void GetClientRect(CRect* rect) const;
  void ClientToScreen(CPoint* p) const;
  void ScreenToClient(CPoint* p) const;
  // x, y: the outer corner on the screen for a top-level window, else in the
  // parent's client area; cx, cy: the outer size.
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
  void BringWindowToTop();

  // Timers deliver WM_TIMER with their id, also while a modal box or dialog
  // is open. Setting an id that runs already restarts it with the new interval.
  UINT SetTimer(UINT id, UINT elapseMs);
  BOOL KillTimer(UINT id);

  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(const CRect* rect, BOOL erase = TRUE);
  void UpdateWindow();
  // Handles events until the window has been painted on the screen once, at
  // most limitMs: work that follows without handling events (opening ports
  // of a driver that may stall) then leaves no blank window.
  void PaintOnScreen(unsigned limitMs);

  CWnd* GetDlgItem(int id) const;
  void SetDlgItemText(int id, const std::string& text);
  std::string GetDlgItemText(int id) const;
  void SetDlgItemInt(int id, int value, BOOL isSigned = TRUE);
  // The item's text as a decimal number; *translated FALSE when it is none.
  int GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;

  // Makes this object the program's handle on the control id of parent.
  BOOL SubclassDlgItem(int id, CWnd* parent);

  void SetIcon(HICON icon);
  void SetCapture();
  static void ReleaseCapture();

  // Destroys the window, the windows it owns first; then PostNcDestroy.
  virtual BOOL DestroyWindow();

  // Runs m through the window's handler table, then the default handling;
  // false when nothing handled it. A handler that runs out of memory is
  // ended there, and the application object's OnOutOfMemory says so (no
  // exception may cross the window system, which would abort the program).
  bool Dispatch(vmx::Msg& m);

  // The default handling a handler of a derived class may call first or last.
  void OnTimer(UINT) {}
  void OnMove(int, int) {}
  void OnPaint();
  int OnCreate(CREATESTRUCT*) { return 0; }
  void OnClose() { DestroyWindow(); }
  void OnHScroll(UINT, UINT, CScrollBar*) {}
  void OnVScroll(UINT, UINT, CScrollBar*) {}
  void OnLButtonDown(UINT, CPoint) {}
  void OnLButtonUp(UINT, CPoint) {}
  void OnRButtonDown(UINT, CPoint) {}
  void OnRButtonUp(UINT, CPoint) {}
  void OnMouseMove(UINT, CPoint) {}
  void OnActivate(UINT, CWnd*, BOOL) {}

 protected:
  // A class's handler table; true when something handled the message.
  virtual bool OnWndMsg(vmx::Msg& m);
  // After the window has gone; frame windows delete themselves here.
  virtual void PostNcDestroy() {}

  friend struct WndAccess;
};

// Whether a window whose caption strip is caption (screen pixels) can be
// reached on one of screens: a piece of the strip at least 32 pixels wide and
// 8 high lies on one of them.
bool CaptionReachable(const CRect& caption, const CRect* screens, int count);
// The same against the screens of this desktop.
bool CaptionReachable(const CRect& caption);
