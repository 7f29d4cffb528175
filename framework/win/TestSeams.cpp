#include "framework/win/TestSeams.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QWheelEvent>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSettings>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/win/App_p.h"
#include "framework/win/Bridge.h"
#include "framework/win/Controls.h"
#include "framework/win/Controls_p.h"
#include "framework/win/WinApp.h"

namespace vmx::win {

namespace {
QWidget* Control(CWnd& parent, int id) {
  CWnd* item = parent.GetDlgItem(id);
  return item && item->m_hWnd ? W(item->m_hWnd) : nullptr;
}
// Qt's own dialogs keep their state in the user's QtProject.conf; a test's
// goes to a folder of its own, removed at exit.
void KeepQtSettingsPrivate() {
  static std::string dir;
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmorax-qt-XXXXXX";
  if (!::mkdtemp(path.data())) {
    std::perror(("velmorax-test: cannot make a folder for Qt's settings in " + path).c_str());
    std::exit(2);
  }
  dir = path;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
  for (const QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(f, QSettings::UserScope, QString::fromStdString(dir));
}
}  // namespace

void EnsureApplication(void (*install)()) {
  static int argc = 1;
  static char name[] = "velmorax-test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    KeepQtSettingsPrivate();
    // Kept to the end of the process: destroyed at exit it would outlive
    // the window system's own statics.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    SetupApplication();
  }
  if (install) install();
}

void ProcessEvents() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

void Click(CWnd& parent, int id) {
  auto* button = qobject_cast<QAbstractButton*>(Control(parent, id));
  if (button && button->isEnabled() && !button->isHidden()) button->click();
}

bool PaintedOnce(const CWnd& window) {
  const WindowWidget* top = TopWindow(&window);
  return top && top->paintedOnce;
}

void PressKey(CWnd& window, int vk) {
  if (!window.m_hWnd) return;
  QWidget* top = W(window.m_hWnd)->window();
  QWidget* target = top->focusWidget() ? top->focusWidget() : top;
  const int key = vk == VK_RETURN ? Qt::Key_Return : vk == VK_ESCAPE ? Qt::Key_Escape
                  : vk == VK_TAB  ? Qt::Key_Tab    : vk == VK_SPACE  ? Qt::Key_Space
                  : vk == VK_PRIOR ? Qt::Key_PageUp : vk == VK_NEXT  ? Qt::Key_PageDown
                  : vk == VK_UP   ? Qt::Key_Up     : vk == VK_DOWN   ? Qt::Key_Down : 0;
  const QString text = vk == VK_SPACE ? " " : vk == VK_RETURN ? "\r" : vk == VK_ESCAPE ? "\x1b"
                       : vk == VK_TAB ? "\t" : "";
  QPointer<QWidget> guard(target);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  if (!guard) return;
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(guard, &release);
}

void Wheel(CWnd& parent, int id, int delta) {
  QWidget* w = Control(parent, id);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) w = area->viewport();
  if (!w) return;
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                false);
  QApplication::sendEvent(w, &e);
}

void SelectItem(CWnd& parent, int id, int index) {
  QWidget* w = Control(parent, id);
  if (auto* list = qobject_cast<QListWidget*>(w)) {
    list->setCurrentRow(index);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
}

void DoubleClickItem(CWnd& parent, int id, int index) {
  auto* list = qobject_cast<QListWidget*>(Control(parent, id));
  if (!list || !list->item(index)) return;
  list->setCurrentRow(index);
  emit list->itemDoubleClicked(list->item(index));
}

void TypeText(CWnd& parent, int id, const std::string& text) {
  auto* edit = qobject_cast<QLineEdit*>(Control(parent, id));
  if (!edit || !edit->isEnabled()) return;
  edit->setFocus(Qt::OtherFocusReason);
  edit->selectAll();
  edit->insert(QString::fromStdString(text));
}

void ScrollBar(CScrollBar& bar, UINT code, int pos) {
  auto* b = bar.m_hWnd ? dynamic_cast<ScrollBarWidget*>(W(bar.m_hWnd)) : nullptr;
  if (!b || !b->isEnabled()) return;
  switch (code) {
    case SB_LINEUP: b->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case SB_LINEDOWN: b->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case SB_PAGEUP: b->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case SB_PAGEDOWN: b->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case SB_TOP: b->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case SB_BOTTOM: b->triggerAction(QAbstractSlider::SliderToMaximum); break;
    case SB_THUMBPOSITION:
      b->setSliderDown(true);
      b->setSliderPosition(pos);
      b->setSliderDown(false);
      b->ReleaseThumb();
      break;
    default: b->Send(code, pos); return;
  }
  b->Send(SB_ENDSCROLL, 0);
}

void Scroll(CWnd& parent, int id, UINT code, int pos) {
  if (auto* bar = dynamic_cast<CScrollBar*>(parent.GetDlgItem(id))) ScrollBar(*bar, code, pos);
}

void Mouse(CWnd& window, UINT message, CPoint at, UINT keys) {
  if (!window.m_hWnd) return;
  QWidget* w = W(window.m_hWnd);
  QEvent::Type type = QEvent::MouseMove;
  Qt::MouseButton button = Qt::NoButton;
  switch (message) {
    case WM_LBUTTONDOWN: type = QEvent::MouseButtonPress, button = Qt::LeftButton; break;
    case WM_LBUTTONUP: type = QEvent::MouseButtonRelease, button = Qt::LeftButton; break;
    case WM_RBUTTONDOWN: type = QEvent::MouseButtonPress, button = Qt::RightButton; break;
    case WM_RBUTTONUP: type = QEvent::MouseButtonRelease, button = Qt::RightButton; break;
    default: break;
  }
  const Qt::MouseButtons held = ((keys & MK_LBUTTON) ? Qt::LeftButton : Qt::NoButton) |
                                ((keys & MK_RBUTTON) ? Qt::RightButton : Qt::NoButton);
  const Qt::KeyboardModifiers mods = ((keys & MK_SHIFT) ? Qt::ShiftModifier : Qt::NoModifier) |
                                     ((keys & MK_CONTROL) ? Qt::ControlModifier : Qt::NoModifier);
  const QPointF local(at.x, at.y);
  QMouseEvent e(type, local, w->mapToGlobal(local), button, held, mods);
  QApplication::sendEvent(w, &e);
}

void CloseWindow(CWnd& window) {
  if (window.m_hWnd) W(window.m_hWnd)->window()->close();
}

void DragWindow(CWnd& window, int x, int y) {
  if (!window.m_hWnd) return;
  W(window.m_hWnd)->window()->move(x, y);
  ProcessEvents();
}

void FireTimer(CWnd& window, UINT id) {
  Msg m;
  m.message = WM_TIMER;
  m.code = id;
  window.Dispatch(m);
}

UINT TimerInterval(const CWnd& window, UINT id) {
  if (!window.m_hWnd) return 0;
  TimerHost* host = TimerHost::Of(W(window.m_hWnd), false);
  return host ? host->Interval(id) : 0;
}

ScopedManualTimers::ScopedManualTimers() : m_previous(g_manualTimers) { g_manualTimers = true; }
ScopedManualTimers::~ScopedManualTimers() { g_manualTimers = m_previous; }

int FocusedControlId(const CWnd& window) {
  if (!window.m_hWnd) return 0;
  QWidget* focus = W(window.m_hWnd)->window()->focusWidget();
  return focus ? ControlId(focus) : 0;
}

bool ShowsCursor(const CWnd& window, HCURSOR cursor) {
  if (!window.m_hWnd || !cursor) return false;
  const QCursor shown = W(window.m_hWnd)->window()->cursor();
  const QCursor& wanted = *reinterpret_cast<const QCursor*>(cursor);
  return shown.shape() == Qt::BitmapCursor && shown.pixmap().cacheKey() == wanted.pixmap().cacheKey() &&
         shown.hotSpot() == wanted.hotSpot();
}

std::vector<CWnd*> OpenWindows() {
  std::vector<CWnd*> open;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (dynamic_cast<WindowWidget*>(w) && Bound(w) && w->isVisible()) open.push_back(Bound(w));
  return open;
}

int OpenWindowCount() { return static_cast<int>(OpenWindows().size()); }

namespace {
QPixmap Picture(const CWnd& window) {
  QWidget* top = W(window.m_hWnd)->window();
  if (auto* w = dynamic_cast<WindowWidget*>(top)) return w->Snapshot();
  return top->grab();
}
}  // namespace

bool SaveScreenshot(const CWnd& window, const std::string& path) {
  if (!window.m_hWnd) return false;
  return Picture(window).save(QString::fromStdString(path), "PNG");
}

WindowPicture::WindowPicture(const CWnd& window) {
  if (!window.m_hWnd) return;
  const QImage image = Picture(window).toImage();
  const qreal dpr = image.devicePixelRatio();
  m_width = static_cast<int>(image.width() / dpr);
  m_height = static_cast<int>(image.height() / dpr);
  m_pixels.reserve(static_cast<std::size_t>(m_width) * m_height);
  for (int y = 0; y < m_height; ++y)
    for (int x = 0; x < m_width; ++x)
      m_pixels.push_back(FromQColor(image.pixelColor(static_cast<int>(x * dpr), static_cast<int>(y * dpr))));
}

COLORREF WindowPicture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
  return m_pixels[static_cast<std::size_t>(y) * m_width + x];
}

COLORREF PixelAt(const CWnd& window, int x, int y) { return WindowPicture(window).At(x, y); }

}  // namespace vmx::win

namespace vmx::win {

namespace {

// What a step acts on: the message box or the modal dialog open, else the
// main window; null while it is not there yet.
QWidget* Target(const QString& step) {
  QWidget* modal = QApplication::activeModalWidget();
  if (step == "box") return qobject_cast<QMessageBox*>(modal);
  if (step == "enter") return modal && Bound(modal) ? modal : nullptr;
  CWnd* main = AfxGetMainWnd();
  return main && main->m_hWnd ? W(main->m_hWnd) : nullptr;
}

void Act(const QString& step, QWidget* target) {
  if (step == "box") {
    auto* box = static_cast<QMessageBox*>(target);
    std::fprintf(stderr, "box: %s\n", box->text().toUtf8().constData());
    std::fflush(stderr);
    box->accept();
    return;
  }
  if (step == "enter") return PressKey(*Bound(target), VK_RETURN);
  CWnd* main = AfxGetMainWnd();
  if (step == "close") CloseWindow(*main);
  else if (step == "esc") PressKey(*main, VK_ESCAPE);
  else if (step.startsWith("click:")) Click(*main, step.mid(6).toInt());
}

// Step next a fifth of a second after the one before, once its target is
// there (looked for every 50 ms, for up to 30 s). The step after it is
// under way first, so it runs inside a modal loop the step opens.
void RunFrom(std::shared_ptr<const QStringList> steps, int next, int tries) {
  if (next >= steps->size()) return;
  QTimer::singleShot(tries == 0 ? 200 : 50, [steps, next, tries] {
    const QString& step = (*steps)[next];
    QWidget* target = Target(step);
    if (!target && tries < 600) return RunFrom(steps, next, tries + 1);
    RunFrom(steps, next + 1, 0);
    if (target) Act(step, target);
  });
}

}  // namespace

void RunScriptedActions(const char* actions) {
  if (!actions || !*actions) return;
  RunFrom(std::make_shared<const QStringList>(QString::fromUtf8(actions).split(',', Qt::SkipEmptyParts)), 0, 0);
}

}  // namespace vmx::win
