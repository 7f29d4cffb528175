// Handler tables: one per window class, from a message (or a control id and
// its notification) to a member function, written as a list that reads like
// the message maps of old:
//
//   bool CControlPanel::OnWndMsg(vmx::Msg& m) {
//     static const vmx::MessageMap<CControlPanel> map = {
//         vmx::on::Close(&CControlPanel::Shutdown),
//         vmx::on::Clicked(IDC_SEND, &CControlPanel::OnSend),
//         vmx::on::Timer(&CControlPanel::OnTimer),
//     };
//     return map.Dispatch(*this, m) || CDialog::OnWndMsg(m);
//   }
#pragma once

#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "framework/win/Win.h"

class CWnd;
class CScrollBar;
struct CREATESTRUCT;

namespace vmx {

// One message as the framework delivers it.
struct Msg {
  UINT message = 0;
  int id = 0;          // WM_COMMAND: control or menu id
  UINT code = 0;       // WM_COMMAND: notification; scroll code; timer id; activation state; keys: VK_*
  UINT pos = 0;        // scroll: thumb position
  int x = 0, y = 0;    // WM_MOVE: client origin on the screen; mouse: client point
  UINT flags = 0;      // mouse: MK_* flags; WM_ACTIVATE: minimised; keys: KF_REPEAT
  CWnd* wnd = nullptr; // WM_ACTIVATE: the other window
  CScrollBar* bar = nullptr;  // scroll: the scroll bar that sent it
  CREATESTRUCT* create = nullptr;
  int result = 0;      // WM_CREATE: -1 fails the creation
  int delta = 0;       // WM_MOUSEWHEEL: the turn, WHEEL_DELTA a notch, positive away from the user
};

template <class T>
struct MapEntry {
  UINT message;
  int id;      // WM_COMMAND only
  UINT code;   // WM_COMMAND only
  std::function<void(T&, Msg&)> call;

  // An entry written for a base class serves the derived one.
  template <class B, class = std::enable_if_t<std::is_base_of_v<B, T> && !std::is_same_v<B, T>>>
  MapEntry(MapEntry<B> e) : message(e.message), id(e.id), code(e.code),
                            call([f = std::move(e.call)](T& t, Msg& m) { f(static_cast<B&>(t), m); }) {}
  MapEntry(UINT msg, int i, UINT c, std::function<void(T&, Msg&)> f)
      : message(msg), id(i), code(c), call(std::move(f)) {}
};

template <class T>
class MessageMap {
 public:
  MessageMap(std::initializer_list<MapEntry<T>> entries) : m_entries(entries) {}
  // Runs the first matching handler; false when the table has none.
  bool Dispatch(T& self, Msg& m) const {
    for (const auto& e : m_entries) {
      if (e.message != m.message) continue;
      if (m.message == WM_COMMAND && (e.id != m.id || e.code != m.code)) continue;
      e.call(self, m);
      return true;
    }
    return false;
  }

 private:
  std::vector<MapEntry<T>> m_entries;
};

namespace on {

template <class T>
MapEntry<T> Command(int id, void (T::*f)()) {
  return {WM_COMMAND, id, BN_CLICKED, [f](T& t, Msg&) { (t.*f)(); }};
}
// A button click is the command of the button's id.
template <class T>
MapEntry<T> Clicked(int id, void (T::*f)()) { return Command(id, f); }
// Any other notification of a control: LBN_SELCHANGE, LBN_DBLCLK, EN_UPDATE, CBN_SELCHANGE ...
template <class T>
MapEntry<T> Notify(int id, UINT code, void (T::*f)()) {
  return {WM_COMMAND, id, code, [f](T& t, Msg&) { (t.*f)(); }};
}
template <class T>
MapEntry<T> Close(void (T::*f)()) {
  return {WM_CLOSE, 0, 0, [f](T& t, Msg&) { (t.*f)(); }};
}
// The window is going (its owned windows have gone already).
template <class T>
MapEntry<T> Destroy(void (T::*f)()) {
  return {WM_DESTROY, 0, 0, [f](T& t, Msg&) { (t.*f)(); }};
}
template <class T>
MapEntry<T> Paint(void (T::*f)()) {
  return {WM_PAINT, 0, 0, [f](T& t, Msg&) { (t.*f)(); }};
}
template <class T>
MapEntry<T> Timer(void (T::*f)(UINT)) {
  return {WM_TIMER, 0, 0, [f](T& t, Msg& m) { (t.*f)(m.code); }};
}
template <class T>
MapEntry<T> Move(void (T::*f)(int, int)) {
  return {WM_MOVE, 0, 0, [f](T& t, Msg& m) { (t.*f)(m.x, m.y); }};
}
template <class T>
MapEntry<T> Create(int (T::*f)(CREATESTRUCT*)) {
  return {WM_CREATE, 0, 0, [f](T& t, Msg& m) { m.result = (t.*f)(m.create); }};
}
template <class T>
MapEntry<T> HScroll(void (T::*f)(UINT, UINT, CScrollBar*)) {
  return {WM_HSCROLL, 0, 0, [f](T& t, Msg& m) { (t.*f)(m.code, m.pos, m.bar); }};
}
template <class T>
MapEntry<T> VScroll(void (T::*f)(UINT, UINT, CScrollBar*)) {
  return {WM_VSCROLL, 0, 0, [f](T& t, Msg& m) { (t.*f)(m.code, m.pos, m.bar); }};
}
template <class T>
MapEntry<T> Activate(void (T::*f)(UINT, CWnd*, BOOL)) {
  return {WM_ACTIVATE, 0, 0, [f](T& t, Msg& m) { (t.*f)(m.code, m.wnd, m.flags ? TRUE : FALSE); }};
}
template <class T>
MapEntry<T> Mouse(UINT message, void (T::*f)(UINT, CPoint)) {
  return {message, 0, 0, [f](T& t, Msg& m) { (t.*f)(m.flags, CPoint(m.x, m.y)); }};
}
template <class T>
MapEntry<T> LButtonDown(void (T::*f)(UINT, CPoint)) { return Mouse(WM_LBUTTONDOWN, f); }
template <class T>
MapEntry<T> LButtonUp(void (T::*f)(UINT, CPoint)) { return Mouse(WM_LBUTTONUP, f); }
template <class T>
MapEntry<T> RButtonDown(void (T::*f)(UINT, CPoint)) { return Mouse(WM_RBUTTONDOWN, f); }
template <class T>
MapEntry<T> RButtonUp(void (T::*f)(UINT, CPoint)) { return Mouse(WM_RBUTTONUP, f); }
template <class T>
MapEntry<T> MouseMove(void (T::*f)(UINT, CPoint)) { return Mouse(WM_MOUSEMOVE, f); }
// The window lost the mouse capture it had taken: a modal box or dialog
// opened while a button was held (its release then comes afterwards, handed
// on by the framework once the box has closed).
template <class T>
MapEntry<T> CaptureChanged(void (T::*f)()) {
  return {WM_CAPTURECHANGED, 0, 0, [f](T& t, Msg&) { (t.*f)(); }};
}
// A key of the computer's keyboard: virtual key, then KF_REPEAT for a key
// the keyboard repeats while it is held.
template <class T>
MapEntry<T> KeyDown(void (T::*f)(UINT, UINT)) {
  return {WM_KEYDOWN, 0, 0, [f](T& t, Msg& m) { (t.*f)(m.code, m.flags); }};
}
template <class T>
MapEntry<T> MouseWheel(void (T::*f)(int)) {
  return {WM_MOUSEWHEEL, 0, 0, [f](T& t, Msg& m) { (t.*f)(m.delta); }};
}
template <class T>
MapEntry<T> KeyUp(void (T::*f)(UINT, UINT)) {
  return {WM_KEYUP, 0, 0, [f](T& t, Msg& m) { (t.*f)(m.code, m.flags); }};
}

}  // namespace on
}  // namespace vmx
