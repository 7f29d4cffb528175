// Inside the framework only: the widgets behind controls.
#pragma once

#include <QScrollBar>

#include "framework/win/DialogTemplate.h"

namespace vmx::win {

class ScrollBarWidget : public QScrollBar {
 public:
  ScrollBarWidget(Qt::Orientation orientation, QWidget* parent);
  // What a user's action on the bar reports (also used by the test drivers).
  void Send(UINT code, int pos);
  void OnAction(int action);
  // The thumb let go: SB_THUMBPOSITION when no move reported it yet.
  void ReleaseThumb();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  bool m_dragging = false;
  bool m_positionSent = false;
};

// A control of a template, as a child of a dialog's window.
QWidget* CreateControl(QWidget* parent, const ControlTemplate& t);

}  // namespace vmx::win
