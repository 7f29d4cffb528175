/*
 * Turns the recorder's message-box callback into a real modal dialog, and sends mouse and key
 * events to a window through Qt. The constructor wraps the callback it finds, which still runs
 * first for each box, and the destructor puts it back, so nested objects must go in reverse order.
 */
#include "tests/support/ModalBoxes.h"

#include <QDialog>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace vmx::test {

ModalBoxes::ModalBoxes(RecordingServices& ui) : m_ui(ui), m_previous(ui.onMessageBox) {
  m_ui.onMessageBox = [this](const std::string& text) {
    if (m_previous) m_previous(text);
    Run(text);
  };
}

ModalBoxes::~ModalBoxes() { m_ui.onMessageBox = m_previous; }

void ModalBoxes::Run(const std::string& text) {
  ++m_opened;
  std::function<void()> act;
  // Taken off the queue before it runs, so an act that opens another box leaves that box the next
  // act, not itself.
  if (!m_acts.empty()) {
    act = std::move(m_acts.front());
    m_acts.pop_front();
  }
  QDialog box;
  box.setWindowTitle(QString::fromStdString(text));
  box.setWindowModality(Qt::ApplicationModal);
  box.resize(200, 60);
  box.show();
  QEventLoop loop;
  // The zero timer fires once an event loop runs, so the act happens inside loop.exec(), with the
  // box already shown.
  QTimer::singleShot(0, &box, [&] {
    if (act) act();
    box.hide();
    loop.quit();
  });
  loop.exec();
}

namespace {
QWindow* Handle(CWnd& window) {
  auto* w = reinterpret_cast<QWidget*>(window.m_hWnd);
  return w ? w->window()->windowHandle() : nullptr;
}
}  // namespace

void SystemMouse(CWnd& window, UINT message, CPoint at) {
  QWindow* w = Handle(window);
  if (!w) return;
  const QPoint p(at.x, at.y);
  switch (message) {
    case WM_LBUTTONDOWN: QTest::mousePress(w, Qt::LeftButton, {}, p); break;
    case WM_LBUTTONUP: QTest::mouseRelease(w, Qt::LeftButton, {}, p); break;
    case WM_RBUTTONDOWN: QTest::mousePress(w, Qt::RightButton, {}, p); break;
    case WM_RBUTTONUP: QTest::mouseRelease(w, Qt::RightButton, {}, p); break;
    default: break;
  }
}

void SystemKey(CWnd& window, int qtKey, bool press, bool repeat) {
  QWindow* w = Handle(window);
  if (!w) return;
  QTest::simulateEvent(w, press, qtKey, {}, QString(), repeat);
}

}  // namespace vmx::test
