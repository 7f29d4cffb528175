// Message boxes as a person meets them, for window tests: each box the
// recorder is shown opens a real application-modal window and runs a nested
// event loop until what the test scripted for it has happened. The program's
// windows are blocked meanwhile, as by the program's own boxes, so the window
// system drops the mouse events meant for them.
#pragma once

#include <deque>
#include <functional>

#include "framework/win/Wnd.h"
#include "platform/UserServices.h"

namespace vmx::test {

class ModalBoxes {
 public:
  explicit ModalBoxes(RecordingServices& ui);
  ~ModalBoxes();
  ModalBoxes(const ModalBoxes&) = delete;
  ModalBoxes& operator=(const ModalBoxes&) = delete;

  // What the person does while the next box is open; a box with nothing
  // scripted is closed at once.
  void WhileNextBoxOpen(std::function<void()> act) { m_acts.push_back(std::move(act)); }
  int Opened() const { return m_opened; }

 private:
  void Run(const std::string& text);

  RecordingServices& m_ui;
  std::function<void(const std::string&)> m_previous;
  std::deque<std::function<void()>> m_acts;
  int m_opened = 0;
};

// The left or right button pressed or let go (WM_LBUTTONDOWN ... WM_RBUTTONUP)
// at a client point, through the window system's own path as a hand on the
// mouse does: a window blocked by a modal one never sees it.
void SystemMouse(CWnd& window, UINT message, CPoint at);
// A key of the computer's keyboard (Qt::Key_*) pressed or let go the same
// way, at the window that has the keyboard; repeat for the keyboard's own repeat.
void SystemKey(CWnd& window, int qtKey, bool press, bool repeat = false);

}  // namespace vmx::test
