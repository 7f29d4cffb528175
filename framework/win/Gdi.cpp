/*
 * Draws with a QPainter on a top-level window's backing surface, while CDC::State remembers the
 * selected objects, position and text colours. CPaintDC and CClientDC open the painter in a
 * Surface, lend it to the CDC through DcAccess::Begin and take it back before the Surface ends it.
 * A context without a painter, such as a memory one, still records selections and positions, but
 * its drawing calls paint nothing. Selected objects are held by pointer and not owned, so they
 * must outlive their use by the context.
 */
#include "framework/win/Gdi.h"

#include <QFontMetrics>
#include <QPainter>

#include <cstdlib>
#include <utility>
#include <vector>

#include "framework/win/Bridge.h"

using namespace vmx::win;

struct CBitmap::Image {
  QPixmap pixmap;
};

struct CDC::State {
  QPainter* painter = nullptr;
  bool memory = false;  // holds a bitmap to copy from
  CPen defaultPen{PS_SOLID, 1, RGB(0, 0, 0)};
  // Never null, so LineTo can dereference it unchecked: it starts at the built-in pen, and
  // SelectObject ignores a null pen.
  CPen* pen = &defaultPen;
  CFont* font = nullptr;
  CBitmap* bitmap = nullptr;
  CBrush* brush = nullptr;
  CPoint pos;
  COLORREF text = RGB(0, 0, 0);
  COLORREF bk = RGB(255, 255, 255);
  int bkMode = OPAQUE;
};

void vmx::win::DcAccess::Begin(CDC& dc, QPainter* painter) {
  dc.m_state->painter = painter;
  if (painter) painter->setRenderHint(QPainter::Antialiasing, false);
}

// Only clears the flag; the colour, font or pixmap stays in the object. BitBlt checks the flag and
// refuses a deleted bitmap.
BOOL CGdiObject::DeleteObject() {
  const BOOL was = m_valid ? TRUE : FALSE;
  m_valid = false;
  return was;
}

BOOL CPen::CreatePen(int, int width, COLORREF color) {
  m_width = width;
  m_color = color;
  m_valid = true;
  return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  m_color = color;
  m_valid = true;
  return TRUE;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return FALSE;
  m_logFont = *lf;
  m_valid = true;
  return TRUE;
}

CBitmap::CBitmap() : m_image(std::make_unique<Image>()) {}
CBitmap::~CBitmap() = default;

BOOL CBitmap::LoadBitmap(const char* name) {
  // A null name or a failed load also drops the picture loaded before.
  m_image->pixmap = name ? LoadImageResource(name) : QPixmap();
  m_valid = !m_image->pixmap.isNull();
  return m_valid ? TRUE : FALSE;
}

CSize CBitmap::GetSize() const {
  return m_valid ? CSize{m_image->pixmap.width(), m_image->pixmap.height()} : CSize{};
}

// --- CDC --------------------------------------------------------------------

CDC::CDC() : m_state(std::make_unique<State>()) {}
CDC::~CDC() = default;

BOOL CDC::CreateCompatibleDC(CDC*) {
  m_state->memory = true;
  return TRUE;
}

CPen* CDC::SelectObject(CPen* pen) {
  CPen* previous = m_state->pen;
  if (pen) m_state->pen = pen;
  return previous;
}

CFont* CDC::SelectObject(CFont* font) {
  CFont* previous = m_state->font;
  m_state->font = font;
  if (font && m_state->painter) {
    // A positive height is the whole cell, a negative one the characters alone.
    const LOGFONT& lf = font->m_logFont;
    // The painter takes the font at selection, so later changes to the CFont do not reach it.
    // Height 20 asks for a 20-pixel cell, -12 for 12-pixel characters, and 0 falls back to 16.
    m_state->painter->setFont(lf.lfHeight > 0  ? MapFontToCell(lf.lfFaceName, lf.lfHeight, lf.lfWeight)
                              : lf.lfHeight < 0 ? MapFont(lf.lfFaceName, -lf.lfHeight, lf.lfWeight)
                                                : MapFont(lf.lfFaceName, 16, lf.lfWeight));
  }
  return previous;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  CBitmap* previous = m_state->bitmap;
  m_state->bitmap = bitmap;
  return previous;
}

CBrush* CDC::SelectObject(CBrush* brush) {
  CBrush* previous = m_state->brush;
  m_state->brush = brush;
  return previous;
}

CPoint CDC::MoveTo(int x, int y) {
  const CPoint previous = m_state->pos;
  m_state->pos = CPoint(x, y);
  return previous;
}

BOOL CDC::LineTo(int x, int y) {
  const CPoint from = m_state->pos;
  // The position moves even when there is no painter and the call returns FALSE.
  m_state->pos = CPoint(x, y);
  QPainter* p = m_state->painter;
  if (!p) return FALSE;
  const CPen& pen = *m_state->pen;
  if (pen.m_width > 1) {
    p->setPen(QPen(ToQColor(pen.m_color), pen.m_width, Qt::SolidLine, Qt::SquareCap));
    p->drawLine(from.x, from.y, x, y);
    return TRUE;
  }
  // One-pixel lines pixel by pixel, so the end point is left out exactly.
  std::vector<QPoint> points;
  int px = from.x, py = from.y;
  // Bresenham's algorithm with dy kept negative, so one error term serves all directions. From
  // (0,0) to (3,1), err starts at 2 and the points are (0,0), (1,0) and (2,1). Both tests must use
  // the same e2, taken before err changes.
  const int dx = std::abs(x - px), dy = -std::abs(y - py);
  const int sx = px < x ? 1 : -1, sy = py < y ? 1 : -1;
  int err = dx + dy;
  while (px != x || py != y) {
    points.emplace_back(px, py);
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, px += sx;
    if (e2 <= dx) err += dx, py += sy;
  }
  p->setPen(QPen(ToQColor(pen.m_color), 0));
  p->drawPoints(points.data(), static_cast<int>(points.size()));
  return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD) {
  QPainter* p = m_state->painter;
  // The pixels come from the bitmap selected into src, not from anything drawn through src. The
  // raster operation is ignored: this is a plain copy.
  if (!p || !src || !src->m_state->bitmap || !src->m_state->bitmap->IsValid()) return FALSE;
  p->drawPixmap(x, y, src->m_state->bitmap->m_image->pixmap, xSrc, ySrc, width, height);
  return TRUE;
}

void CDC::FillSolidRect(const CRect& rect, COLORREF color) {
  if (m_state->painter) m_state->painter->fillRect(ToQRect(rect), ToQColor(color));
}

COLORREF CDC::SetTextColor(COLORREF color) { return std::exchange(m_state->text, color); }
COLORREF CDC::SetBkColor(COLORREF color) { return std::exchange(m_state->bk, color); }
int CDC::SetBkMode(int mode) { return std::exchange(m_state->bkMode, mode); }

int CDC::DrawText(const std::string& text, const CRect* rect, UINT format) {
  QPainter* p = m_state->painter;
  if (!p || !rect) return 0;
  const QString t = QString::fromStdString(text);
  const QFontMetrics fm(p->font());
  const int width = fm.horizontalAdvance(t);
  const int height = fm.height();
  // In a rectangle 100 wide with left at 10, text 40 wide starts at 40; text 120 wide starts at 0
  // and is clipped on both sides.
  const int x = (format & DT_CENTER) ? rect->left + (rect->Width() - width) / 2 : rect->left;
  const int y = ((format & DT_VCENTER) && (format & DT_SINGLELINE)) ? rect->top + (rect->Height() - height) / 2
                                                                    : rect->top;
  p->save();
  // Intersecting keeps the clip of a WM_PAINT region in force; replacing it would let text paint
  // outside that region. The restore below undoes clip and pen.
  p->setClipRect(ToQRect(*rect), Qt::IntersectClip);
  if (m_state->bkMode == OPAQUE) p->fillRect(x, y, width, height, ToQColor(m_state->bk));
  p->setPen(ToQColor(m_state->text));
  // Qt places text by its baseline, so the ascent is added to make y the top of the text.
  p->drawText(x, y + fm.ascent(), t);
  p->restore();
  return height;
}

BOOL CDC::TextOut(int x, int y, const std::string& text) {
  QPainter* p = m_state->painter;
  if (!p) return FALSE;
  const QString t = QString::fromStdString(text);
  const QFontMetrics fm(p->font());
  if (m_state->bkMode == OPAQUE) p->fillRect(x, y, fm.horizontalAdvance(t), fm.height(), ToQColor(m_state->bk));
  p->setPen(ToQColor(m_state->text));
  p->drawText(x, y + fm.ascent(), t);
  return TRUE;
}

// --- window contexts --------------------------------------------------------

namespace {
// Ties the painter's life to that of the context. For a null window, or one that is not a
// WindowWidget, window stays null and the painter is never begun.
struct Surface {
  WindowWidget* window = nullptr;
  QPainter painter;
  bool flush = false;

  Surface(CWnd* wnd, bool paint) {
    // Only top-level windows are drawn on by the program; a child control
    // gets a context that draws nothing.
    if (!wnd || !wnd->m_hWnd) return;
    window = dynamic_cast<WindowWidget*>(W(wnd->m_hWnd));
    if (!window) return;
    painter.begin(&window->Backing());
    // A CPaintDC made while the window is not painting has no region to clip to, so it flushes at
    // its end as a CClientDC does.
    if (paint && window->painting) painter.setClipRegion(window->paintRegion);
    else flush = true;
    painter.setFont(window->font());
  }
  ~Surface() {
    // The painter ends first, so that its drawing is complete on the backing surface before the
    // window is flushed.
    if (painter.isActive()) painter.end();
    if (window && flush) window->Flush(window->rect());
  }
};
}  // namespace

struct CPaintDC::Target : Surface {
  using Surface::Surface;
};
struct CClientDC::Target : Surface {
  using Surface::Surface;
};

CPaintDC::CPaintDC(CWnd* wnd) : m_target(std::make_unique<Target>(wnd, true)) {
  if (m_target->window) DcAccess::Begin(*this, &m_target->painter);
}

// This body runs before m_target is destroyed, so the CDC has let go of the painter by the time
// the Surface ends it.
CPaintDC::~CPaintDC() { DcAccess::Begin(*this, nullptr); }

CClientDC::CClientDC(CWnd* wnd) : m_target(std::make_unique<Target>(wnd, false)) {
  if (m_target->window) DcAccess::Begin(*this, &m_target->painter);
}

CClientDC::~CClientDC() { DcAccess::Begin(*this, nullptr); }
