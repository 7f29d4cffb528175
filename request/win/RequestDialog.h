// The dump request dialog (template 109): finds and opens bulkreq.ini, lists
// its devices and the kinds of the chosen one, and on OK builds the chosen
// request (asking for parameters in the parameter dialog) and keeps its bytes.
// Ends with IDCANCEL, starting nothing, when the file is nowhere or cannot be
// opened.
#pragma once

#include <array>
#include <string>

#include "status/StatusRecord.h"
#include "framework/win/Controls.h"
#include "framework/win/Dialog.h"
#include "request/RequestFile.h"
#include "request/RequestFileLocation.h"

class CRequestDialog : public CDialog {
 public:
  // places: where bulkreq.ini is looked for after the current directory and
  // "PATH" (the start directory, the user's folder, the program's data).
  explicit CRequestDialog(vmx::RequestFilePlaces places, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The request built on OK; GetRequestLength bytes of it are to be sent.
  const BYTE* GetRequest() const { return m_request.data(); }
  WORD GetRequestLength() const { return m_requestFile.GetRequestLength(); }

  StatusRecord m_status;
  std::string m_szDevice;
  std::string m_szKind;
  std::array<BYTE, CRequestFile::kRequestBytes> m_request{};
  CListBox m_deviceList;
  CListBox m_kindList;
  CEdit m_deviceNumberEdit;
  BYTE m_nDeviceNumber = 0;
  CRequestFile m_requestFile;

 protected:
  bool OnWndMsg(vmx::Msg& m) override;

 private:
  void OnSelChangeDevice();
  void OnUpdateDeviceNumber() {}
  void OnDblClkKind() { OnOK(); }
  void FillKinds();

  vmx::RequestFilePlaces m_places;
};
