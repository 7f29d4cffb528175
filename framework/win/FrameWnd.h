// Frame windows of a window class of the program's own, cursors and icons.
#pragma once

#include <string>

#include "framework/win/Wnd.h"

HICON AfxLoadIcon(const char* name);
// A cursor image resource; its hot spot comes with the image (PNG text keys
// "HotSpotX", "HotSpotY"), else (0, 0).
HCURSOR AfxLoadCursor(const char* name);
// Shows cursor over the window that has the mouse until the mouse next moves
// with no button held; then the window class's cursor returns.
HCURSOR SetCursor(HCURSOR cursor);

// Registers a window class with its cursor, solid background and icon; the
// name is passed to CFrameWnd::Create. Class styles are accepted and ignored
// (windows here always repaint whole).
const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, COLORREF background, HICON icon);

class CFrameWnd : public CWnd {
 public:
  // rect: the outer rectangle on the screen. The window is fixed in size
  // unless the style has WS_THICKFRAME; parent owns it. WM_CREATE reaches
  // the handler table before the window is shown.
  BOOL Create(const char* className, const char* caption, DWORD style, const CRect& rect,
              CWnd* parent = nullptr, const char* menu = nullptr, DWORD exStyle = 0);

 protected:
  void PostNcDestroy() override { delete this; }
};
