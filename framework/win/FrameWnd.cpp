/*
 * Builds top-level Qt windows from registered window classes and hands out icons and cursors as
 * handles. A handle points to an object held in a function-local map that nothing is erased from,
 * so it stays good for the run. AfxRegisterWndClass copies what the handles point to into a class
 * record, and CFrameWnd::Create finds that record by the returned name: images load first, then
 * the class is registered, then the window is created. SetCursor stands apart and changes a window
 * that already exists.
 */
#include "framework/win/FrameWnd.h"

#include <QApplication>
#include <QIcon>

#include <map>
#include <memory>

#include "framework/win/Bridge.h"

using namespace vmx::win;

namespace {

struct WindowClass {
  QCursor cursor;
  bool hasCursor = false;
  QColor background;
  QIcon icon;
  bool hasIcon = false;
};

std::map<std::string, WindowClass>& Classes() {
  static std::map<std::string, WindowClass> classes;
  return classes;
}

// Loaded images live for the whole run, as resources did.
std::map<std::string, std::unique_ptr<QIcon>>& Icons() {
  static std::map<std::string, std::unique_ptr<QIcon>> icons;
  return icons;
}
std::map<std::string, std::unique_ptr<QCursor>>& Cursors() {
  static std::map<std::string, std::unique_ptr<QCursor>> cursors;
  return cursors;
}

// What the old caption and thin border took from the outer rectangle.
constexpr int kFrameWidth = 2;
constexpr int kFrameHeight = 20;

}  // namespace

HICON AfxLoadIcon(const char* name) {
  if (!name) return nullptr;
  // A new name gets an empty slot here; a failed load leaves it empty, so the next call tries
  // again.
  auto& slot = Icons()[name];
  if (!slot) {
    const QPixmap pixmap = LoadImageResource(name);
    if (pixmap.isNull()) return nullptr;
    slot = std::make_unique<QIcon>(pixmap);
  }
  return reinterpret_cast<HICON>(slot.get());
}

HCURSOR AfxLoadCursor(const char* name) {
  if (!name) return nullptr;
  auto& slot = Cursors()[name];
  if (!slot) {
    // Loaded as a QImage because a QPixmap would not carry the hot spot's text keys.
    const QImage image = LoadImageResourceData(name);
    if (image.isNull()) return nullptr;
    slot = std::make_unique<QCursor>(QPixmap::fromImage(image), image.text("HotSpotX").toInt(),
                                     image.text("HotSpotY").toInt());
  }
  return reinterpret_cast<HCURSOR>(slot.get());
}

// The capturing window wins over Qt's mouse grabber, which wins over the widget under the pointer.
// The result is null whatever was shown before, so a caller cannot use it to restore a cursor.
HCURSOR SetCursor(HCURSOR cursor) {
  QWidget* under = QWidget::mouseGrabber();
  if (!under) under = QApplication::widgetAt(QCursor::pos());
  if (CWnd* captured = CaptureWindow(); captured && captured->m_hWnd) under = W(captured->m_hWnd);
  auto* window = under ? dynamic_cast<WindowWidget*>(under->window()) : nullptr;
  if (window && cursor) {
    window->setCursor(*reinterpret_cast<QCursor*>(cursor));
    window->temporaryCursor = true;
  }
  return nullptr;
}

const char* AfxRegisterWndClass(UINT, HCURSOR cursor, COLORREF background, HICON icon) {
  static int count = 0;
  WindowClass c;
  if (cursor) c.cursor = *reinterpret_cast<QCursor*>(cursor), c.hasCursor = true;
  if (icon) c.icon = *reinterpret_cast<QIcon*>(icon), c.hasIcon = true;
  c.background = ToQColor(background);
  // The counter makes each name new, so equal arguments still give separate classes. The returned
  // text is the map's own key, which later insertions do not move.
  const auto [it, added] = Classes().emplace("VmxFrame" + std::to_string(++count), c);
  return it->first.c_str();
}

BOOL CFrameWnd::Create(const char* className, const char* caption, DWORD style, const CRect& rect, CWnd* parent,
                       const char*, DWORD) {
  if (m_hWnd) return FALSE;
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  if ((style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
  if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  QWidget* owner = parent && parent->m_hWnd ? W(parent->m_hWnd)->window() : nullptr;

  auto* w = new WindowWidget(owner, flags);
  w->background = Qt::white;
  if (className) {
    if (const auto it = Classes().find(className); it != Classes().end()) {
      w->background = it->second.background;
      if (it->second.hasCursor) {
        w->classCursor = it->second.cursor;
        w->hasClassCursor = true;
        w->setCursor(w->classCursor);
      }
      if (it->second.hasIcon) w->setWindowIcon(it->second.icon);
    }
  }
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, w->background);
  w->setPalette(palette);
  w->setWindowTitle(QString::fromUtf8(caption ? caption : ""));
  // A 300 by 200 rectangle gives a 298 by 180 client area; one smaller than the frame stops at 0.
  const QSize client(std::max(0, rect.Width() - kFrameWidth), std::max(0, rect.Height() - kFrameHeight));
  if (style & WS_THICKFRAME) w->resize(client);
  else w->setFixedSize(client);
  w->move(rect.left, rect.top);
  Bind(w, this);

  // Lives on this stack frame, so a WM_CREATE handler must not keep the pointer.
  CREATESTRUCT cs{rect.left, rect.top, rect.Width(), rect.Height(), style, caption, parent};
  vmx::Msg m;
  m.message = WM_CREATE;
  m.create = &cs;
  Dispatch(m);
  if (m.result == -1) {
    DestroyWindow();  // and with it this object (PostNcDestroy)
    return FALSE;
  }
  if (style & WS_VISIBLE) w->show();
  return TRUE;
}
