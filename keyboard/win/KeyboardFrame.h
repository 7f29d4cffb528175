// The on-screen keyboard: a small window with 25 keys, velocity and program
// sliders, a program switch, channel and octave arrows and an optional port
// button. It plays through the device object it is handed; any number of
// them may be open, each with its own channel, octave, programs and velocities.
#pragma once

#include <functional>

#include "framework/win/Controls.h"
#include "framework/win/FrameWnd.h"
#include "framework/win/Gdi.h"
#include "keyboard/KeyboardRules.h"
#include "keyboard/win/ValueScrollBar.h"
#include "midi/Midi.h"

class CKeyboardFrame : public CFrameWnd {
 public:
  // What the port button runs with the window's device object (a modal port
  // dialog); the window keeps nothing of its outcome.
  using PortDialogRunner = std::function<void(CMidi*)>;

  CKeyboardFrame() = default;

  // Before Create.
  void SetMidi(CMidi* midi) { m_pMidi = midi; }
  void SetPortButton(BOOL shown) { m_bPortButton = shown != FALSE; }
  void SetPortDialog(PortDialogRunner run) { m_runPortDialog = std::move(run); }

  // The keyboard's window class: the open hand, light grey, its icon.
  static const char* WindowClass();
  // A keyboard window owned by owner at its fixed place on the screen.
  BOOL Create(CWnd* owner);
  using CFrameWnd::Create;

  int OnCreate(CREATESTRUCT* cs);
  void OnPaint();
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnVScroll(UINT code, UINT thumbPos, CScrollBar* bar);
  void OnActivate(UINT state, CWnd* other, BOOL minimised);
  void OnRButtonDown(UINT flags, CPoint point);
  void OnRButtonUp(UINT flags, CPoint point);
  // Closed while a key or the right button is held: silences what sounds.
  void OnDestroy();
  // A box or dialog opened while the left button was held: its release comes
  // only once the box has closed, so what sounds stops now.
  void OnCaptureChanged();
  // The computer's keyboard plays the keys too (ComputerKeyOffset).
  void OnKeyDown(UINT vk, UINT flags);
  void OnKeyUp(UINT vk, UINT flags);

  // Key index released; index 0 draws them all.
  void DrawWhiteKeys(CDC* dc, int index);
  void DrawBlackKeys(CDC* dc, int index);
  vmx::keyboard::KeyHit HitTest(CPoint point);

  CMidi* m_pMidi = nullptr;
  CBitmap m_bmWhite, m_bmBlack, m_bmWhiteOn, m_bmBlackOn;
  CBitmap m_bmLeft, m_bmLeftOn, m_bmRight, m_bmRightOn;
  CBitmap m_bmPort, m_bmPortOn;
  CBitmap m_bmSwitch, m_bmSwitchOn;
  CValueScrollBar m_velocityBar;
  CValueScrollBar m_programBar;
  // Channel, octave, per-channel programs and velocities, the last hit and
  // the channel pressure flag.
  vmx::keyboard::KeyboardState m_keys;
  bool m_bPortButton = false;
  CFont m_font;

 protected:
  bool OnWndMsg(vmx::Msg& m) override;

 private:
  // A context on the client area as every handler draws: the font, grey
  // behind texts. Never held across a send, whose failure opens a box.
  struct ClientDC;
  void Draw(const std::function<void(CDC*)>& draw);
  void DrawImage(CDC* dc, CBitmap& bitmap, int x, int y);
  // A value text over the blanks that clear the earlier one.
  void RedrawValue(CDC* dc, const CRect& rect, const char* blanks, const std::string& text);
  void DrawArrowsReleased(CDC* dc);
  void DrawSwitch(CDC* dc);
  void DrawPressed(CDC* dc, const vmx::keyboard::KeyHit& hit);
  void DrawReleased(CDC* dc, const vmx::keyboard::KeyHit& hit);
  // The sliders, switch and values for the current channel.
  void BringToChannel();
  // Sends the current channel's program, reporting a failure.
  void SendProgram();
  void Send(BOOL sent);
  // Note-offs for the computer's keys held down.
  void ReleaseComputerKeys();

  PortDialogRunner m_runPortDialog;
};
