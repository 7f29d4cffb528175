// Inside the framework only: how its objects sit on Qt widgets.
#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <map>

#include "framework/win/Wnd.h"

class QPainter;
class CDC;

namespace vmx::win {

inline QWidget* W(HWND h) { return reinterpret_cast<QWidget*>(h); }
inline HWND H(QWidget* w) { return reinterpret_cast<HWND>(w); }

// The object that stands for a widget (null: none), and the control id and
// template style a widget was made with.
CWnd* Bound(const QWidget* w);
void Bind(QWidget* w, CWnd* wnd);
int ControlId(const QWidget* w);
void SetControlId(QWidget* w, int id);
DWORD ControlStyle(const QWidget* w);
void SetControlStyle(QWidget* w, DWORD style);

// Runs m through the handler table of the object bound to w; false when none.
bool Deliver(QWidget* w, Msg& m);
// WM_COMMAND with the control's id and code, to the window the control is in.
void Notify(QWidget* control, UINT code);

QColor ToQColor(COLORREF c);
COLORREF FromQColor(const QColor& c);
QRect ToQRect(const CRect& r);
CRect ToCRect(const QRect& r);
// The installed face standing in for an old one, at a pixel size.
QFont MapFont(const std::string& face, int pixelSize, int weight);
// The same face sized so one line takes at most cellHeight pixels.
QFont MapFontToCell(const std::string& face, int cellHeight, int weight);
int PointsToPixels(int points);
// An image resource by name (exact, else without regard to case); null when none.
QPixmap LoadImageResource(const std::string& name);
QImage LoadImageResourceData(const std::string& name);

// A top-level window: a dialog or a frame window. What the program draws
// lives in a backing image, so drawing outside WM_PAINT (CClientDC) stays on
// screen, and WM_PAINT is asked for only when the window needs repainting.
class WindowWidget : public QWidget {
 public:
  WindowWidget(QWidget* owner, Qt::WindowFlags flags);

  QColor background;
  QCursor classCursor;
  bool hasClassCursor = false;
  bool temporaryCursor = false;
  bool dialog = false;
  int defaultId = IDOK;

  // CPaintDC and CClientDC draw into the backing image.
  QImage& Backing();
  QRegion paintRegion;    // during WM_PAINT: what is being painted
  bool painting = false;
  void Flush(const QRect& r);  // shows backing pixels without asking for WM_PAINT
  void MarkInvalid(const QRect& r);

  void HandleKey(int key);  // the dialog keyboard interface
  // What the window shows, without asking the program to paint again what
  // it has painted (drawing outside WM_PAINT stays in the picture).
  QPixmap Snapshot();
  // It has been painted on the screen at least once.
  bool paintedOnce = false;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void Mouse(UINT message, QMouseEvent* e);
  // WM_KEYDOWN / WM_KEYUP for a key the program's windows know; false otherwise.
  bool Key(UINT message, QKeyEvent* e);
  // A modal window began or ended over this one.
  void Blocked();
  void Unblocked();
  bool m_releaseOwed = false;  // the capture was lost to a modal window while the left button was held
  // WM_MOVE whenever the client area's origin has changed since the last one:
  // a frame the window system adds later moves it without a move of the window.
  void ReportOrigin();
  QPoint m_reportedOrigin;
  bool m_originReported = false;
  QImage m_backing;
  QRegion m_pendingPaint;
  bool m_flushOnly = false;
};

WindowWidget* TopWindow(const CWnd* wnd);

// Lets a context draw through a painter the framework holds (owner-drawn controls).
struct DcAccess {
  static void Begin(CDC& dc, QPainter* painter);
};

// Timers of one window.
class TimerHost : public QObject {
 public:
  explicit TimerHost(QWidget* window) : QObject(window), m_window(window) {}
  void Set(UINT id, UINT ms);
  bool Kill(UINT id);
  UINT Interval(UINT id) const;
  static TimerHost* Of(QWidget* window, bool create);

 protected:
  void timerEvent(QTimerEvent* e) override;

 private:
  struct Running {
    int qtId;  // 0 while timers are fired by hand
    UINT ms;
  };
  QWidget* m_window;
  std::map<UINT, Running> m_timers;
};
// Test seam: timers that only fire through FireTimer.
extern bool g_manualTimers;

// The window that called SetCapture last (null: none).
CWnd* CaptureWindow();

// The program's window that was active last (owner of message boxes).
QWidget* LastActiveWindow();
void NoteActive(QWidget* w);
// The paging key (VK_PRIOR, VK_NEXT, VK_UP, VK_DOWN) of a Qt key, else 0.
UINT PagingKey(int key);
// WM_KEYDOWN of a paging key / WM_MOUSEWHEEL to the window of w; the key's
// delivery is true when the window's handler table took it.
bool DeliverPagingKey(QWidget* w, UINT vk);
void DeliverWheel(QWidget* w, int delta);

// After a modal window has closed: the window active before it is made
// active again, so keys reach the control the program gave the focus. The
// window manager may otherwise leave no window, or the closed one, active.
void ReturnActivation(QWidget* to);

}  // namespace vmx::win
