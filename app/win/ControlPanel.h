// The control panel: the program's main window, a modeless dialog with eight
// picture buttons and a status line.
#pragma once

#include <string>

#include "app/status/StatusRecord.h"
#include "framework/win/Controls.h"
#include "framework/win/Dialog.h"
#include "midi/Midi.h"

class CSysExApp;

class CControlPanel : public CDialog {
 public:
  // Builds and shows the panel and opens the stored ports, reporting each
  // failure.
  explicit CControlPanel(CSysExApp* app);
  ~CControlPanel() override = default;

  BOOL OnInitDialog() override;
  // EXIT and Esc: ends the dialog, then as Shutdown.
  void OnCancel() override;

  // Close and the Exit command: STOP if a reception runs, both ports closed,
  // the panel gone (this object with it), the message loop told to end.
  void Shutdown();
  void OnSend();        // SendCommand.cpp
  void OnRcv();         // ReceiveCommands.cpp
  void OnStop();        // ReceiveCommands.cpp
  void OnTimer(UINT id);  // ReceiveCommands.cpp
  void OnPort();        // OtherCommands.cpp
  void OnKeyboard();    // OtherCommands.cpp
  void OnHexDump();     // OtherCommands.cpp
  void OnHelpButton();
  void OnPaint();
  void OnMove(int x, int y);

  CMidi m_midi;
  StatusRecord m_status;
  LONG m_lReceived = 0;
  std::string m_szTempName;
  bool m_bReceiving = false;
  CSysExApp* m_pApp;
  bool m_bFirstMove = true;
  CBitmapButton m_btnSend, m_btnRcv, m_btnStop, m_btnPort, m_btnKeyboard, m_btnHelp, m_btnExit, m_btnHexDump;
  CPoint m_ptClient;
  CToolTipCtrl m_toolTip;  // each picture button names its command; PORT also the ports in use

  // Names the open ports in the PORT button's tip (OtherCommands.cpp).
  void ShowPortsInTip();

  // What went wrong in the current reception, each told once (ReceiveCommands.cpp).
  bool m_bReceiveFaultShown = false;  // a write failure or the port's end
  bool m_bLossShown = false;          // bytes the driver could not keep
  bool m_bIncomplete = false;         // the recording has a hole or ends short
  DWORD m_dwLostAtStart = 0;          // the driver's loss count when RCV began

 protected:
  bool OnWndMsg(vmx::Msg& m) override;

 private:
  // The temporary receive file's name, made once (ReceiveCommands.cpp).
  void MakeTempFileName();
  // Opens the ports of the settings, each where its stored name is listed now
  // (OtherCommands.cpp).
  void OpenStoredPorts();
  // Reception faults and losses not told yet (ReceiveCommands.cpp).
  void ReportReceiveFaults(const StatusRecord& fault);
};
