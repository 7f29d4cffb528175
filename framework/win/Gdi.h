// Drawing: device contexts over the window's surface, pens, brushes, fonts
// and bitmaps loaded from the program's image resources.
#pragma once

#include <memory>
#include <string>

#include "framework/win/Win.h"

class CWnd;
namespace vmx::win {
struct DcAccess;
}

class CGdiObject {
 public:
  virtual ~CGdiObject() = default;
  BOOL DeleteObject();
  bool IsValid() const { return m_valid; }

 protected:
  bool m_valid = false;
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color);
  int m_width = 1;
  COLORREF m_color = 0;
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color);
  COLORREF m_color = 0;
};

struct LOGFONT {
  int lfHeight = 0;  // > 0: cell height in pixels; < 0: character height
  int lfWidth = 0;
  int lfEscapement = 0;
  int lfOrientation = 0;
  int lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  std::string lfFaceName;  // the old faces map onto installed ones
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONT* lf);
  LOGFONT m_logFont;
};

class CBitmap : public CGdiObject {
 public:
  CBitmap();
  ~CBitmap() override;
  // Loads the image resource of this name (res/<name>.png); FALSE when none.
  BOOL LoadBitmap(const char* name);
  CSize GetSize() const;

  struct Image;
  std::unique_ptr<Image> m_image;
};

class CDC {
 public:
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // A memory context: BitBlt from it copies the bitmap selected into it.
  BOOL CreateCompatibleDC(CDC* dc);

  CPen* SelectObject(CPen* pen);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  CBrush* SelectObject(CBrush* brush);

  // Lines from the current position; LineTo does not paint its end point.
  CPoint MoveTo(int x, int y);
  BOOL LineTo(int x, int y);
  BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop);
  void FillSolidRect(const CRect& rect, COLORREF color);

  COLORREF SetTextColor(COLORREF color);
  COLORREF SetBkColor(COLORREF color);
  int SetBkMode(int mode);
  // DT_CENTER | DT_VCENTER | DT_SINGLELINE are honoured; with an opaque
  // background the text's own extent is filled first. Returns the text height.
  int DrawText(const std::string& text, const CRect* rect, UINT format);
  BOOL TextOut(int x, int y, const std::string& text);

  struct State;
  std::unique_ptr<State> m_state;

 private:
  friend struct vmx::win::DcAccess;
};

// The context of a WM_PAINT handler: the part of the window to be painted,
// already filled with the window's background.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;

 private:
  struct Target;
  std::unique_ptr<Target> m_target;
};

// Drawing on a window outside its WM_PAINT handler; shown when it ends.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 private:
  struct Target;
  std::unique_ptr<Target> m_target;
};
