// The control panel: the program's main window, a modeless dialog with eight
// picture buttons and a status line.
#pragma once

#include <string>

#include "status/StatusRecord.h"
#include "framework/win/Controls.h"
#include "framework/win/Dialog.h"
#include "midi/Midi.h"
#include "receive/ReceiveSession.h"

class CSysExApp;

class CControlPanel : public CDialog {
 public:
  // Builds and shows the panel and opens the stored ports, reporting each
  // failure.
  explicit CControlPanel(CSysExApp* app);
  ~CControlPanel() override;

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
  // The program is ended from outside: a reception is stopped with nobody
  // asked, both ports closed. Returns the path of the recording left under
  // its temporary name, "" when there is none (ReceiveCommands.cpp).
  std::string EndForExit();
  // Ends from outside that came while a dump goes out: the send winds up as
  // the terminal's does (the first lets the message under way finish, the
  // second ends it at once with an F7), then the program ends (SendCommand.cpp).
  bool SendUnderWay() const { return m_bSending; }
  void EndSendForExit(int signal);
  void OnPort();        // OtherCommands.cpp
  void OnKeyboard();    // OtherCommands.cpp
  void OnHexDump();     // OtherCommands.cpp
  void OnHelpButton();
  void OnPaint();
  void OnMove(int x, int y);

  CMidi m_midi;
  StatusRecord m_status;
  std::string m_sendFile;  // preselected by SEND's next file dialog, once; "" for none
  LONG m_lReceived = 0;
  std::string m_szTempName;
  // The reception: its recording is held open from RCV until STOP has saved
  // or dropped it.
  CReceiveSession m_receive{m_midi};
  bool m_bReceiving = false;
  bool m_bSending = false;
  int m_nEndRequests = 0;  // ends from outside during the send under way
  int m_nEndSignal = 0;    // the first of them
  CSysExApp* m_pApp;
  bool m_bFirstMove = true;
  CBitmapButton m_btnSend, m_btnRcv, m_btnStop, m_btnPort, m_btnKeyboard, m_btnHelp, m_btnExit, m_btnHexDump;
  CPoint m_ptClient;
  CToolTipCtrl m_toolTip;  // each picture button names its command; PORT also the ports in use

  // Names the open ports in the PORT button's tip (OtherCommands.cpp).
  void ShowPortsInTip();

 protected:
  bool OnWndMsg(vmx::Msg& m) override;

 private:
  // The temporary receive file's name, made once (ReceiveCommands.cpp).
  void MakeTempFileName();
  // Opens the ports of the settings, each where its stored name is listed now
  // (OtherCommands.cpp).
  void OpenStoredPorts();
  // A wait on the MIDI server is told on the status line while the panel
  // lives (OtherCommands.cpp).
  void TellServerWaits();
  // Reception faults not told yet (ReceiveCommands.cpp).
  // True when one of the faults told leaves a hole or a cut message.
  bool ReportReceiveFaults();
  // Where an unsaved recording is, in full (ReceiveCommands.cpp).
  void ShowWhereKept();
};
