/*
 * Puts a Windows-style window class on top of Qt widgets. A widget's events are turned into a Msg,
 * Deliver looks up the CWnd linked to the widget, and Dispatch hands the message to its OnWndMsg;
 * in the other direction the CWnd methods reach the widget through m_hWnd and call Qt. Top-level
 * windows paint into a backing image that paintEvent copies to the screen, asking the program by
 * WM_PAINT for the parts that need drawing. The link between widget and CWnd is kept on both
 * sides, so binding and DestroyWindow have to keep the two in step. The mouse capture and the last
 * active window are shared by the whole program.
 */
#include "framework/win/Wnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QComboBox>
#include <QDirIterator>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QTimerEvent>
#include <QWheelEvent>

#include <xcb/xcb.h>

#include <new>

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "framework/win/Bridge.h"
#include "framework/win/Controls.h"
#include "framework/win/WinApp.h"
#include "platform/Text.h"

namespace vmx::win {

namespace {
// The link, the id and the style are kept as dynamic properties, so stock Qt controls can carry
// them too. A property that was not set reads as null or 0.
constexpr const char* kBound = "vmxWnd";
constexpr const char* kId = "vmxId";
constexpr const char* kStyle = "vmxStyle";
// A QPointer turns null when its widget is deleted, so LastActiveWindow cannot return a dangling
// pointer.
QPointer<QWidget> g_lastActive;
}  // namespace

// While true, TimerHost::Set records a timer without starting one in Qt, so no WM_TIMER comes from
// the event loop for it.
bool g_manualTimers = false;

CWnd* Bound(const QWidget* w) {
  return w ? static_cast<CWnd*>(w->property(kBound).value<void*>()) : nullptr;
}

// Binding null clears the widget's side alone; the caller resets m_hWnd of the CWnd that was
// bound. Binding a second CWnd likewise leaves the first one's m_hWnd as it was, which is why
// ~CWnd checks the link before it acts.
void Bind(QWidget* w, CWnd* wnd) {
  w->setProperty(kBound, QVariant::fromValue<void*>(wnd));
  if (wnd) wnd->m_hWnd = H(w);
}

int ControlId(const QWidget* w) { return w ? w->property(kId).toInt() : 0; }
void SetControlId(QWidget* w, int id) { w->setProperty(kId, id); }
DWORD ControlStyle(const QWidget* w) { return w ? w->property(kStyle).toUInt() : 0; }
void SetControlStyle(QWidget* w, DWORD style) { w->setProperty(kStyle, static_cast<uint>(style)); }

// True means that a CWnd was bound and got the message, not that it handled it.
bool Deliver(QWidget* w, Msg& m) {
  CWnd* wnd = Bound(w);
  if (!wnd) return false;
  wnd->Dispatch(m);  // may destroy wnd; nothing of it is touched afterwards
  return true;
}

// The message goes to the top-level window of the control, not to its direct parent, and carries
// the control's id.
void Notify(QWidget* control, UINT code) {
  Msg m;
  m.message = WM_COMMAND;
  m.id = ControlId(control);
  m.code = code;
  Deliver(control->window(), m);
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
QRect ToQRect(const CRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
// CRect's right and bottom lie one past the last pixel, while QRect::right() is the last pixel
// itself, so they are computed from the size: left 10 and width 5 give right 15, not 14.
CRect ToCRect(const QRect& r) { return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }

QFont MapFont(const std::string& face, int pixelSize, int weight) {
  // The old Japanese faces by their look; every other face becomes a
  // proportional Gothic, which also carries the Japanese the dialogs show.
  static const std::map<std::string, QString> faces = {
      {"標準明朝", "IPAMincho"},       {"ＭＳ 明朝", "IPAMincho"},     {"MS Mincho", "IPAMincho"},
      {"ＭＳ Ｐ明朝", "IPAPMincho"},   {"標準ゴシック", "IPAGothic"},  {"ＭＳ ゴシック", "IPAGothic"},
      {"MS Gothic", "IPAGothic"},      {"ＭＳ Ｐゴシック", "IPAPGothic"},
  };
  const auto it = faces.find(face);
  QFont font(it != faces.end() ? it->second : QString("IPAPGothic"));
  // Qt accepts only pixel sizes above 0, so zero and negative sizes become 1.
  font.setPixelSize(std::max(1, pixelSize));
  font.setWeight(weight >= FW_BOLD ? QFont::Bold : QFont::Normal);
  font.setStyleHint(it != faces.end() && it->second.contains("Mincho") ? QFont::Serif : QFont::SansSerif);
  // The Gothic without P is the fixed-pitch one (columns of hex line up in
  // it); where it is missing, another fixed-pitch face takes its place.
  if (font.family() == "IPAGothic") {
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
  }
  return font;
}

// Starts with a pixel size equal to the cell height and takes off one pixel at a time until ascent
// and descent together fit the cell. At size 1 it stops even if the font is still too high.
QFont MapFontToCell(const std::string& face, int cellHeight, int weight) {
  QFont font = MapFont(face, cellHeight, weight);
  while (font.pixelSize() > 1 && QFontMetrics(font).height() > cellHeight) font.setPixelSize(font.pixelSize() - 1);
  return font;
}

// At 96 pixels and 72 points to the inch; the added 36 is half the divisor and rounds to the
// nearest pixel. 10 points give 996 / 72 = 13, 11 points give 1092 / 72 = 15.
int PointsToPixels(int points) { return (points * 96 + 36) / 72; }

// Resource paths are case-sensitive, so the exact name is tried first and then the folder is
// searched for a name that differs in ASCII case. The image is null when nothing matches.
QImage LoadImageResourceData(const std::string& name) {
  const QString wanted = QString::fromStdString(name) + ".png";
  QImage image(":/res/" + wanted);
  if (!image.isNull()) return image;
  for (QDirIterator it(":/res"); it.hasNext();) {
    const QString path = it.next();
    if (vmx::SameIgnoringAsciiCase(it.fileName().toStdString(), wanted.toStdString())) return QImage(path);
  }
  return {};
}

QPixmap LoadImageResource(const std::string& name) {
  const QImage image = LoadImageResourceData(name);
  return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QWidget* LastActiveWindow() { return g_lastActive; }
void NoteActive(QWidget* w) { g_lastActive = w; }

namespace {

// On X the window manager decides which window is active. openbox drops an
// application's request to activate the panel now and then (about one close
// of a dialog in ten) when it comes while the closed dialog is still being
// unmanaged, leaving no window active although the panel holds the
// keyboard. Returning to the panel follows the user's own act (the OK or
// Esc that closed the dialog), so it is asked for as a direct user action,
// and asked again until the window manager reports it.
struct X11 {
  // Qt's own connection, borrowed; it must not be closed here.
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  xcb_atom_t active = XCB_ATOM_NONE;
};

// Empty when Qt does not run on X11 or the atom cannot be had; ActivateUntilActive then falls back
// on Qt's own activation.
std::optional<X11> X11Display() {
  auto* x = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x || !x->connection()) return std::nullopt;
  X11 d;
  d.c = x->connection();
  d.root = xcb_setup_roots_iterator(xcb_get_setup(d.c)).data->root;
  static const char kName[] = "_NET_ACTIVE_WINDOW";
  // The length leaves out the closing zero, which is not part of an atom's name. xcb allocates
  // replies with malloc, hence the free.
  if (auto* r = xcb_intern_atom_reply(d.c, xcb_intern_atom(d.c, 0, sizeof kName - 1, kName), nullptr)) {
    d.active = r->atom;
    std::free(r);
  }
  if (d.active == XCB_ATOM_NONE) return std::nullopt;
  return d;
}

// 0 when the property is missing or the request failed. The length of 1 asks for one 32-bit unit,
// which is one window id of 4 bytes.
xcb_window_t WmActiveWindow(const X11& d) {
  xcb_window_t w = 0;
  auto* r = xcb_get_property_reply(d.c, xcb_get_property(d.c, 0, d.root, d.active, XCB_ATOM_WINDOW, 0, 1), nullptr);
  if (r && xcb_get_property_value_length(r) >= 4) w = *static_cast<xcb_window_t*>(xcb_get_property_value(r));
  std::free(r);
  return w;
}

void AskWmToActivate(const X11& d, xcb_window_t w) {
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = w;
  e.type = d.active;
  e.data.data32[0] = 2;  // a direct user action
  e.data.data32[1] = XCB_CURRENT_TIME;
  // The window manager listens on the root window with these event masks, so the request is sent
  // there rather than to w.
  xcb_send_event(d.c, 0, d.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
  // xcb buffers requests; without the flush this one could lie unsent until something else is
  // written.
  xcb_flush(d.c);
}

// Another modal window opened meanwhile ends the asking.
void ActivateUntilActive(QPointer<QWidget> w, int triesLeft) {
  // The window may have been deleted, hidden or minimized since the last try; any of these ends
  // the series.
  if (!w || !w->isVisible() || w->isMinimized() || triesLeft <= 0) return;
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != w->window()) return;
  if (const auto x = X11Display()) {
    const auto id = static_cast<xcb_window_t>(w->winId());
    // On X the window manager's own record decides, not Qt's view of which window is active.
    if (WmActiveWindow(*x) == id) return;
    AskWmToActivate(*x, id);
  } else {
    if (w->isActiveWindow()) return;
    w->activateWindow();
  }
  // With w as the context, the pending try is dropped if the window is deleted first.
  QTimer::singleShot(100, w, [w, triesLeft] { ActivateUntilActive(w, triesLeft - 1); });
}

}  // namespace

// Up to 20 tries 100 ms apart: the first runs at once, the last about 1.9 seconds later.
void ReturnActivation(QWidget* to) {
  if (to) ActivateUntilActive(to->window(), 20);
}

// For a control this is the window it sits in; null when that top-level widget is not a
// WindowWidget.
WindowWidget* TopWindow(const CWnd* wnd) {
  if (!wnd || !wnd->m_hWnd) return nullptr;
  return dynamic_cast<WindowWidget*>(W(wnd->m_hWnd)->window());
}

// --- WindowWidget -----------------------------------------------------------

WindowWidget::WindowWidget(QWidget* owner, Qt::WindowFlags flags) : QWidget(owner, flags) {
  // paintEvent covers the whole exposed area from the backing image, so Qt need not erase it
  // beforehand.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves must arrive with no button held too; mouseMoveEvent relies on that to put the cursor
  // back.
  setMouseTracking(true);
}

// The image is kept in device pixels: a 400 x 300 window at a ratio of 1.5 gets 600 x 450. After a
// change of size or ratio the old picture is carried over, and the whole window is marked pending
// so that even a flush asks the program to draw it.
QImage& WindowWidget::Backing() {
  const qreal dpr = devicePixelRatioF();
  const QSize wanted = size() * dpr;
  if (m_backing.size() != wanted) {
    QImage fresh(wanted, QImage::Format_RGB32);
    fresh.setDevicePixelRatio(dpr);
    fresh.fill(background);
    if (!m_backing.isNull()) {
      QPainter p(&fresh);
      p.drawImage(0, 0, m_backing);
    }
    m_backing = fresh;
    m_pendingPaint += rect();  // nothing of the program's is on it yet
  }
  return m_backing;
}

// grab runs paintEvent; with the flag set, the picture comes from the backing image and the
// program is asked only for parts still pending.
QPixmap WindowWidget::Snapshot() {
  m_flushOnly = true;
  QPixmap picture = grab();
  m_flushOnly = false;
  return picture;
}

// Qt's update alone is not enough: a flush may paint the area first, and paintEvent then asks the
// program only for what is in m_pendingPaint.
void WindowWidget::MarkInvalid(const QRect& r) {
  m_pendingPaint += r;
  update(r);
}

// Shows at once what is already in the backing image. repaint runs paintEvent before it returns,
// so the flag covers just that paint. A hidden window needs nothing, as its image is copied when
// it is next painted.
void WindowWidget::Flush(const QRect& r) {
  if (!isVisible()) return;
  m_flushOnly = true;
  repaint(r);
  m_flushOnly = false;
}

void WindowWidget::paintEvent(QPaintEvent* e) {
  paintedOnce = true;
  ReportOrigin();
  // Fetched before ask is worked out, because a resized image adds the whole window to
  // m_pendingPaint.
  QImage& backing = Backing();
  // A paint of our own flush redraws only what was invalidated on the way;
  // any other comes from the window system and asks the program for all of it.
  QRegion ask = m_flushOnly ? (e->region() & m_pendingPaint) : e->region();
  // Taken off before WM_PAINT is delivered, so that whatever the handler invalidates stays pending
  // for a later paint.
  m_pendingPaint -= e->region();
  // While a WM_PAINT is under way, a nested paint just copies the image and does not enter the
  // program again.
  if (!ask.isEmpty() && !painting) {
    {
      // This painter has to end before the program draws: a QImage takes one active painter at a
      // time.
      QPainter p(&backing);
      for (const QRect& r : ask) p.fillRect(r, background);
    }
    // Holds the area to draw for as long as the WM_PAINT handler runs, and is empty outside it.
    paintRegion = ask;
    painting = true;
    Msg m;
    m.message = WM_PAINT;
    Deliver(this, m);
    painting = false;
    paintRegion = QRegion();
  }
  QPainter p(this);
  // The target is in window units, the source in device pixels: at a ratio of 1.5, a 100 x 40 area
  // at (10, 20) is read from 150 x 60 pixels at (15, 30).
  p.drawImage(e->rect(), backing, QRectF(e->rect().topLeft() * backing.devicePixelRatio(),
                                         e->rect().size() * backing.devicePixelRatio()));
}

// Sends the client area's screen position as WM_MOVE when it differs from the last one sent. The
// first call reports even (0, 0), hence the separate flag. The position is stored before delivery,
// so a handler that causes another report from the same place does not loop.
void WindowWidget::ReportOrigin() {
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  if (m_originReported && origin == m_reportedOrigin) return;
  m_originReported = true;
  m_reportedOrigin = origin;
  Msg m;
  m.message = WM_MOVE;
  m.x = origin.x();
  m.y = origin.y();
  Deliver(this, m);
}

void WindowWidget::moveEvent(QMoveEvent*) { ReportOrigin(); }

void WindowWidget::showEvent(QShowEvent*) { ReportOrigin(); }

void WindowWidget::closeEvent(QCloseEvent* e) {
  // The program decides what Close means (WM_CLOSE).
  e->ignore();
  Msg m;
  m.message = WM_CLOSE;
  Deliver(this, m);
}

// Turns Esc and Enter in a dialog into the click of a button. Enter is tried in order: a
// multi-line field that wants it keeps it, a focused push button is clicked, and otherwise the
// default button's command is sent.
void WindowWidget::HandleKey(int key) {
  if (!dialog) return;
  Msg m;
  m.message = WM_COMMAND;
  m.code = BN_CLICKED;
  if (key == Qt::Key_Escape) {
    m.id = IDCANCEL;
  } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    QWidget* focus = focusWidget();
    // 0 when nothing has the focus. For a button the low four bits are its type: plain (0) and
    // default (1) push buttons pass the test below, while check boxes, radio buttons and
    // owner-drawn ones leave Enter to the default button.
    const DWORD style = ControlStyle(focus);
    if (qobject_cast<QPlainTextEdit*>(focus) && (style & ES_WANTRETURN)) return;
    // A focused push button takes Enter for itself; owner-drawn ones do not.
    if (auto* button = qobject_cast<QAbstractButton*>(focus);
        button && (style & 0xF) <= BS_DEFPUSHBUTTON && button->isEnabled()) {
      button->click();
      return;
    }
    m.id = defaultId;
  } else {
    return;
  }
  Deliver(this, m);
}

namespace {
// The virtual key of a Qt key, 0 for the keys no window of the program asks for.
UINT VirtualKey(int key) {
  // For letters and digits Qt's key codes and the virtual key codes are both the ASCII codes, so A
  // is 0x41 in each.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return static_cast<UINT>(key);
  switch (key) {
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Period: return VK_OEM_PERIOD;
    case Qt::Key_Semicolon: return VK_OEM_1;
    case Qt::Key_Slash: return VK_OEM_2;
    default: return 0;
  }
}
}  // namespace

// True once the message has been sent, whether or not the program used it; the event then goes no
// further. Shift is not among the modifiers refused. On false the caller passes the event to Qt.
bool WindowWidget::Key(UINT message, QKeyEvent* e) {
  // Shortcuts (Ctrl+..., Alt+...) are not notes.
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const UINT vk = VirtualKey(e->key());
  if (!vk) return false;
  Msg m;
  m.message = message;
  m.code = vk;
  m.flags = e->isAutoRepeat() ? KF_REPEAT : 0;
  Deliver(this, m);
  return true;
}

UINT PagingKey(int key) {
  switch (key) {
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    default: return 0;
  }
}

// Unlike Deliver, this returns what the handler said, so a caller can tell whether the key was
// used.
bool DeliverPagingKey(QWidget* w, UINT vk) {
  CWnd* wnd = Bound(w->window());
  if (!wnd) return false;
  Msg m;
  m.message = WM_KEYDOWN;
  m.code = vk;
  return wnd->Dispatch(m);
}

// Qt's angle delta and WM_MOUSEWHEEL share a scale, 120 for one notch of an ordinary wheel, so the
// value passes unchanged.
void DeliverWheel(QWidget* w, int delta) {
  Msg m;
  m.message = WM_MOUSEWHEEL;
  m.delta = delta;
  Deliver(w->window(), m);
}

void WindowWidget::keyPressEvent(QKeyEvent* e) {
  if (dialog && (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    HandleKey(e->key());
    return;
  }
  // A paging key no control used is the dialog's.
  if (const UINT vk = PagingKey(e->key()); dialog && vk && !(e->modifiers() & ~Qt::KeypadModifier)) {
    // Keypad arrows carry KeypadModifier, so that one is allowed; with Shift, Ctrl or another
    // modifier the key goes on to Qt.
    DeliverPagingKey(this, vk);
    return;
  }
  if (!dialog && Key(WM_KEYDOWN, e)) return;
  QWidget::keyPressEvent(e);
}

void WindowWidget::keyReleaseEvent(QKeyEvent* e) {
  if (!dialog && Key(WM_KEYUP, e)) return;
  QWidget::keyReleaseEvent(e);
}

bool WindowWidget::event(QEvent* e) {
  // Qt sends these two events when a modal window starts and stops blocking this one.
  if (e->type() == QEvent::WindowBlocked) Blocked();
  if (e->type() == QEvent::WindowUnblocked) Unblocked();
  return QWidget::event(e);
}

void WindowWidget::Mouse(UINT message, QMouseEvent* e) {
  Msg m;
  m.message = message;
  const QPoint p = e->position().toPoint();
  m.x = p.x();
  m.y = p.y();
  // Qt gives the state after the event, so a press includes its own button and WM_LBUTTONUP comes
  // without MK_LBUTTON.
  const auto buttons = e->buttons();
  m.flags = (buttons & Qt::LeftButton ? MK_LBUTTON : 0) | (buttons & Qt::RightButton ? MK_RBUTTON : 0) |
            (e->modifiers() & Qt::ShiftModifier ? MK_SHIFT : 0) |
            (e->modifiers() & Qt::ControlModifier ? MK_CONTROL : 0);
  Deliver(this, m);
}

void WindowWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Mouse(WM_LBUTTONDOWN, e);
  if (e->button() == Qt::RightButton) Mouse(WM_RBUTTONDOWN, e);
}

// The window classes here ask for no double clicks: a second press is a press.
void WindowWidget::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void WindowWidget::mouseReleaseEvent(QMouseEvent* e) {
  // Cleared before the handler runs: the real release has come, so the call queued by Unblocked
  // must not send a second one.
  if (e->button() == Qt::LeftButton) m_releaseOwed = false;
  if (e->button() == Qt::LeftButton) Mouse(WM_LBUTTONUP, e);
  if (e->button() == Qt::RightButton) Mouse(WM_RBUTTONUP, e);
}

void WindowWidget::mouseMoveEvent(QMouseEvent* e) {
  // A temporary cursor lasts until the mouse moves with no button held; then the class cursor
  // returns, or the inherited one if there is none.
  if (temporaryCursor && e->buttons() == Qt::NoButton) {
    temporaryCursor = false;
    if (hasClassCursor) setCursor(classCursor);
    else unsetCursor();
  }
  Mouse(WM_MOUSEMOVE, e);
}

void WindowWidget::wheelEvent(QWheelEvent* e) {
  // Sideways scrolling has no vertical part and is left to Qt, as is any wheel event in a window
  // that is not a dialog.
  if (!dialog || e->angleDelta().y() == 0) return QWidget::wheelEvent(e);
  DeliverWheel(this, e->angleDelta().y());
}

void WindowWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::ActivationChange) return;
  const bool active = isActiveWindow();
  // Noted on activation only, so the last active window stays known while another program is in
  // front.
  if (active) NoteActive(this);
  Msg m;
  m.message = WM_ACTIVATE;
  m.code = active ? WA_ACTIVE : WA_INACTIVE;
  m.flags = isMinimized() ? 1 : 0;
  Deliver(this, m);
}

// --- timers -----------------------------------------------------------------

TimerHost* TimerHost::Of(QWidget* window, bool create) {
  // No meta-object of its own: found by name, not by type.
  auto* host = static_cast<TimerHost*>(window->findChild<QObject*>("vmxTimers", Qt::FindDirectChildrenOnly));
  if (!host && create) {
    // A direct child of the window, so it is deleted along with it and its timers stop.
    host = new TimerHost(window);
    host->setObjectName("vmxTimers");
  }
  return host;
}

// Setting an id that is already running replaces that timer and starts its interval afresh.
void TimerHost::Set(UINT id, UINT ms) {
  Kill(id);
  // An interval of 0 would make Qt fire whenever the loop is idle, so at least 1 ms is used;
  // Interval still reports the value asked for. A qtId of 0 means that no Qt timer runs.
  const int qtId = g_manualTimers ? 0 : startTimer(static_cast<int>(std::max<UINT>(ms, 1)));
  m_timers[id] = {qtId, ms};
}

bool TimerHost::Kill(UINT id) {
  const auto it = m_timers.find(id);
  if (it == m_timers.end()) return false;
  if (it->second.qtId) killTimer(it->second.qtId);
  m_timers.erase(it);
  return true;
}

UINT TimerHost::Interval(UINT id) const {
  const auto it = m_timers.find(id);
  return it == m_timers.end() ? 0 : it->second.ms;
}

void TimerHost::timerEvent(QTimerEvent* e) {
  for (const auto& [id, running] : m_timers) {
    if (running.qtId != e->timerId()) continue;
    Msg m;
    m.message = WM_TIMER;
    m.code = id;
    // The handler may set or kill timers, or destroy the window, so the loop over m_timers must
    // not go on after this.
    Deliver(m_window, m);
    return;
  }
}

}  // namespace vmx::win

using namespace vmx::win;

// --- CWnd -------------------------------------------------------------------

CWnd::~CWnd() {
  if (!m_hWnd) return;
  QWidget* w = W(m_hWnd);
  // Another CWnd may have taken over the widget, as SubclassDlgItem does; it is then no longer
  // this object's to touch.
  if (Bound(w) != this) return;
  if (w->isWindow()) {
    // A derived class's part is already gone here, so its overrides do not run. A class that needs
    // its own WM_DESTROY handling has to destroy the window earlier.
    DestroyWindow();
  } else {
    // A control's widget belongs to its parent widget; it is unlinked and lives on.
    Bind(w, nullptr);
    m_hWnd = nullptr;
  }
}

// Stops std::bad_alloc from passing through Qt's event code, which does not support exceptions
// from handlers. The message then counts as handled; other exceptions pass on.
bool CWnd::Dispatch(vmx::Msg& m) {
  try {
    return OnWndMsg(m);
  } catch (const std::bad_alloc&) {
    if (CWinApp* app = AfxGetApp()) app->OnOutOfMemory();
    return true;
  }
}

bool CWnd::OnWndMsg(vmx::Msg& m) {
  if (m.message == WM_CLOSE) {
    OnClose();
    return true;
  }
  return false;
}

void CWnd::OnPaint() { CPaintDC dc(this); }

// The kind of widget decides what its text is, and kinds not listed stay unchanged. The program's
// line ends are \r\n, a QPlainTextEdit's are \n; GetWindowText converts them back.
void CWnd::SetWindowText(const std::string& text) {
  if (!m_hWnd) return;
  QWidget* w = W(m_hWnd);
  const QString t = QString::fromStdString(text);
  if (w->isWindow()) w->setWindowTitle(t);
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(t);
  else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(t);
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(t);
  else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setPlainText(QString(t).replace("\r\n", "\n"));
}

std::string CWnd::GetWindowText() const {
  if (!m_hWnd) return {};
  QWidget* w = W(m_hWnd);
  QString t;
  if (w->isWindow()) t = w->windowTitle();
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) t = b->text();
  else if (auto* l = qobject_cast<QLabel*>(w)) t = l->text();
  else if (auto* e = qobject_cast<QLineEdit*>(w)) t = e->text();
  else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) t = m->toPlainText().replace("\n", "\r\n");
  else if (auto* c = qobject_cast<QComboBox*>(w)) t = c->currentText();
  return t.toStdString();
}

// Returns whether the window was disabled before, not whether the call succeeded.
BOOL CWnd::EnableWindow(BOOL enable) {
  if (!m_hWnd) return FALSE;
  QWidget* w = W(m_hWnd);
  const BOOL wasDisabled = !w->isEnabled();
  w->setEnabled(enable != FALSE);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_hWnd && W(m_hWnd)->isEnabled(); }

// Every command but SW_HIDE just shows the window. The result is whether it was visible before.
BOOL CWnd::ShowWindow(int cmd) {
  if (!m_hWnd) return FALSE;
  QWidget* w = W(m_hWnd);
  const BOOL wasVisible = w->isVisible();
  w->setVisible(cmd != SW_HIDE);
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const { return m_hWnd && W(m_hWnd)->isVisible(); }

CWnd* CWnd::SetFocus() {
  CWnd* previous = GetFocus();
  if (m_hWnd) W(m_hWnd)->setFocus(Qt::OtherFocusReason);
  return previous;
}

CWnd* CWnd::GetFocus() {
  QWidget* f = QApplication::focusWidget();
  // With no focus widget reported, the one the active window remembers is used. The result is null
  // if that widget has no CWnd.
  if (!f && QApplication::activeWindow()) f = QApplication::activeWindow()->focusWidget();
  return Bound(f);
}

int CWnd::GetDlgCtrlID() const { return m_hWnd ? ControlId(W(m_hWnd)) : 0; }

CWnd* CWnd::GetParent() const {
  if (!m_hWnd) return nullptr;
  return Bound(W(m_hWnd)->parentWidget());
}

void CWnd::GetWindowRect(CRect* rect) const {
  if (!m_hWnd) return void(*rect = CRect());
  QWidget* w = W(m_hWnd);
  // A top-level window's rectangle includes its frame; a control's is its own area mapped to the
  // screen.
  if (w->isWindow()) return void(*rect = ToCRect(w->frameGeometry()));
  *rect = ToCRect(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
}

void CWnd::GetClientRect(CRect* rect) const {
  *rect = m_hWnd ? CRect(0, 0, W(m_hWnd)->width(), W(m_hWnd)->height()) : CRect();
}

void CWnd::ClientToScreen(CPoint* p) const {
  if (!m_hWnd) return;
  const QPoint g = W(m_hWnd)->mapToGlobal(QPoint(p->x, p->y));
  *p = CPoint(g.x(), g.y());
}

void CWnd::ScreenToClient(CPoint* p) const {
  if (!m_hWnd) return;
  const QPoint c = W(m_hWnd)->mapFromGlobal(QPoint(p->x, p->y));
  *p = CPoint(c.x(), c.y());
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!m_hWnd) return FALSE;
  QWidget* w = W(m_hWnd);
  if (!(flags & SWP_NOSIZE)) {
    // Outer size to client size: what the frame adds is known once shown.
    const QSize frame = w->isWindow() ? w->frameGeometry().size() - w->size() : QSize(0, 0);
    const QSize client(std::max(0, cx - frame.width()), std::max(0, cy - frame.height()));
    // A window whose minimum and maximum size are equal would ignore resize, so its fixed size is
    // changed instead. With a frame that adds 8 pixels, cx 420 gives a client width of 412.
    if (w->minimumSize() == w->maximumSize() && w->isWindow()) w->setFixedSize(client);
    else w->resize(client);
  }
  if (!(flags & SWP_NOMOVE)) w->move(x, y);
  // Only a null insertAfter changes the stacking; given a window, the order is left alone.
  if (!(flags & SWP_NOZORDER) && insertAfter == nullptr) w->raise();
  return TRUE;
}

void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL) { SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER); }

void CWnd::BringWindowToTop() {
  if (m_hWnd) W(m_hWnd)->raise();
}

UINT CWnd::SetTimer(UINT id, UINT elapseMs) {
  if (!m_hWnd) return 0;
  TimerHost::Of(W(m_hWnd), true)->Set(id, elapseMs);
  return id;
}

BOOL CWnd::KillTimer(UINT id) {
  if (!m_hWnd) return FALSE;
  TimerHost* host = TimerHost::Of(W(m_hWnd), false);
  return host && host->Kill(id);
}

void CWnd::Invalidate(BOOL) {
  if (!m_hWnd) return;
  // Windows with a backing image go through MarkInvalid, so the area is still asked for if a flush
  // paints it first; controls need only Qt's update.
  if (auto* top = dynamic_cast<WindowWidget*>(W(m_hWnd))) top->MarkInvalid(top->rect());
  else W(m_hWnd)->update();
}

void CWnd::InvalidateRect(const CRect* rect, BOOL erase) {
  if (!rect) return Invalidate(erase);
  if (!m_hWnd) return;
  if (auto* top = dynamic_cast<WindowWidget*>(W(m_hWnd))) top->MarkInvalid(ToQRect(*rect));
  else W(m_hWnd)->update(ToQRect(*rect));
}

void CWnd::UpdateWindow() {
  // Paints before returning. As this is no flush, the program is asked for the whole window, not
  // just the invalid part.
  if (m_hWnd && W(m_hWnd)->isVisible()) W(m_hWnd)->repaint();
}

void CWnd::PaintOnScreen(unsigned limitMs) {
  // Handlers that run during the wait may destroy the window; the QPointer then turns null and
  // ends it.
  QPointer<WindowWidget> top = TopWindow(this);
  if (!top || !top->isVisible() || top->paintedOnce || !QCoreApplication::instance()) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  QTimer deadline;  // wakes the wait when the limit passes
  deadline.start(static_cast<int>(limitMs));
  WaitHandlingEvents([&] { return !top || top->paintedOnce || std::chrono::steady_clock::now() >= until; });
}

// Looks at direct children only and passes over those without a CWnd.
CWnd* CWnd::GetDlgItem(int id) const {
  if (!m_hWnd) return nullptr;
  for (QWidget* c : W(m_hWnd)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (ControlId(c) == id && Bound(c)) return Bound(c);
  return nullptr;
}

void CWnd::SetDlgItemText(int id, const std::string& text) {
  if (CWnd* item = GetDlgItem(id)) item->SetWindowText(text);
}

std::string CWnd::GetDlgItemText(int id) const {
  const CWnd* item = GetDlgItem(id);
  return item ? item->GetWindowText() : std::string();
}

void CWnd::SetDlgItemInt(int id, int value, BOOL isSigned) {
  // Unsigned, -1 is written as 4294967295.
  SetDlgItemText(id, isSigned ? std::to_string(value) : std::to_string(static_cast<unsigned>(value)));
}

int CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
  std::string text = GetDlgItemText(id);
  std::string_view t = text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  long long value = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // Apart from blanks at the ends the whole text must be a number in range: " 12 " gives 12, "12a"
  // and an empty field fail. Failure returns 0, as a real 0 does, so translated tells them apart.
  // Unsigned 4294967295 is accepted and comes back as -1.
  const bool ok = !t.empty() && ec == std::errc() && ptr == t.data() + t.size() &&
                  (isSigned ? value >= INT32_MIN && value <= INT32_MAX : value >= 0 && value <= UINT32_MAX);
  if (translated) *translated = ok ? TRUE : FALSE;
  return ok ? static_cast<int>(value) : 0;
}

BOOL CWnd::SubclassDlgItem(int id, CWnd* parent) {
  if (!parent || !parent->m_hWnd) return FALSE;
  for (QWidget* c : W(parent->m_hWnd)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (ControlId(c) != id) continue;
    // Replaces any earlier link; messages for the control go to this object from now on.
    Bind(c, this);
    return TRUE;
  }
  return FALSE;
}

void CWnd::SetIcon(HICON icon) {
  // An HICON here is a pointer to a QIcon. Qt takes a copy, so the caller's icon stays its own.
  if (m_hWnd && icon) W(m_hWnd)->setWindowIcon(*reinterpret_cast<QIcon*>(icon));
}

namespace {
// One for the whole program and not owned; DestroyWindow clears it when the window holding it
// goes.
CWnd* g_capture = nullptr;
}

// The window system already sends a pressed button's release to the window
// it was pressed in, wherever the mouse goes; capture is only remembered.
void CWnd::SetCapture() { g_capture = this; }
CWnd* vmx::win::CaptureWindow() { return g_capture; }
void CWnd::ReleaseCapture() { g_capture = nullptr; }

// A modal window (a message box, a dialog) that opens while the mouse is held
// in a window takes the mouse from it: the window system drops the release
// that follows, since the window it belongs to is blocked. The window is told
// that its capture is gone, and once the modal window has closed it gets the
// release it missed, so every press it saw ends in a release.
void WindowWidget::Blocked() {
  CWnd* captured = g_capture;
  if (!captured || TopWindow(captured) != this) return;
  // Cleared before the message is sent, so the handler already finds the capture gone.
  g_capture = nullptr;
  m_releaseOwed = true;
  Msg m;
  m.message = WM_CAPTURECHANGED;
  captured->Dispatch(m);
}

void WindowWidget::Unblocked() {
  if (!m_releaseOwed) return;
  // From the event loop, once the modal window's own loop has ended: the
  // release may open a box of its own.
  QTimer::singleShot(0, this, [this] {
    // Still held (the box was closed with the keyboard): the release itself comes.
    if (!m_releaseOwed || (QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
    // Cleared first, so that a box opened by the handler does not lead to the same release being
    // sent again.
    m_releaseOwed = false;
    Msg m;
    m.message = WM_LBUTTONUP;
    // The place of the missed release is unknown, so the cursor's present position stands in.
    const QPoint p = mapFromGlobal(QCursor::pos());
    m.x = p.x();
    m.y = p.y();
    m.flags = (QGuiApplication::mouseButtons() & Qt::RightButton) ? MK_RBUTTON : 0;
    Deliver(this, m);
  });
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  QWidget* w = W(m_hWnd);
  // Owned windows go first, as they do with their owner.
  for (QWidget* c : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    // Plain controls are not destroyed one by one; the loop after WM_DESTROY unlinks them.
    if (!c->isWindow()) continue;
    if (CWnd* owned = Bound(c)) owned->DestroyWindow();
  }
  vmx::Msg m;
  m.message = WM_DESTROY;
  // Sent while the handle and the controls are still linked, so the handler can still read them.
  OnWndMsg(m);
  for (QWidget* c : w->findChildren<QWidget*>()) {
    // Covers descendants at any depth. With m_hWnd null, a control object's destructor has nothing
    // left to do, and late events of the dying widgets find no CWnd.
    if (CWnd* child = Bound(c)) child->m_hWnd = nullptr;
    Bind(c, nullptr);
  }
  if (g_capture == this) g_capture = nullptr;
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  Bind(w, nullptr);
  m_hWnd = nullptr;
  w->hide();
  w->deleteLater();  // a handler of one of its own controls may still be on the stack
  // Has to come last: an override may delete this object, so no member is touched after it.
  PostNcDestroy();
  return TRUE;
}

// Some single screen must show at least 32 x 8 pixels of the caption, or all of it where it is
// smaller; parts on different screens are not added up. On a screen 1920 wide, a 400 wide caption
// at left 1900 shows 20 pixels and fails, at left 1880 it shows 40 and is wide enough.
bool CaptionReachable(const CRect& caption, const CRect* screens, int count) {
  for (int i = 0; i < count; ++i) {
    const CRect& s = screens[i];
    const int w = std::min(caption.right, s.right) - std::max(caption.left, s.left);
    const int h = std::min(caption.bottom, s.bottom) - std::max(caption.top, s.top);
    if (w >= std::min(32, caption.Width()) && h >= std::min(8, caption.Height())) return true;
  }
  return false;
}

bool CaptionReachable(const CRect& caption) {
  std::vector<CRect> screens;
  // The full area of each screen counts, including what panels and docks cover.
  for (QScreen* s : QGuiApplication::screens()) screens.push_back(ToCRect(s->geometry()));
  if (screens.empty()) return true;  // nothing to judge by
  return CaptionReachable(caption, screens.data(), static_cast<int>(screens.size()));
}
