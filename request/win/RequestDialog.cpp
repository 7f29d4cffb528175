#include "request/win/RequestDialog.h"

#include <algorithm>
#include <cstring>

#include "request/RequestDialogCatalogue.h"
#include "request/win/ParamDialog.h"
#include "platform/UserServices.h"
#include "res/ResourceIds.h"

namespace on = vmx::on;

CRequestDialog::CRequestDialog(vmx::RequestFilePlaces places, CWnd* parent)
    : CDialog(IDD_REQUEST, parent), m_places(std::move(places)) {}

bool CRequestDialog::OnWndMsg(vmx::Msg& m) {
  static const vmx::MessageMap<CRequestDialog> map = {
      on::Notify(IDC_DEVICELIST, LBN_SELCHANGE, &CRequestDialog::OnSelChangeDevice),
      on::Notify(IDC_DEVICENUMBER, EN_UPDATE, &CRequestDialog::OnUpdateDeviceNumber),
      on::Notify(IDC_KINDLIST, LBN_DBLCLK, &CRequestDialog::OnDblClkKind),
  };
  return map.Dispatch(*this, m) || CDialog::OnWndMsg(m);
}

BOOL CRequestDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_status.Reset();
  m_deviceList.SubclassDlgItem(IDC_DEVICELIST, this);
  m_kindList.SubclassDlgItem(IDC_KINDLIST, this);
  m_deviceNumberEdit.SubclassDlgItem(IDC_DEVICENUMBER, this);

  const std::string path = vmx::FindRequestFile(m_places);
  if (path.empty()) {
    StatusRecord::ShowRecord(request_dialog_msg::kNoRequestFile);
    OnCancel();
    return TRUE;
  }
  if (!m_requestFile.Open(path.c_str())) {
    m_status.CopyFrom(m_requestFile.m_status, nullptr, true);
    OnCancel();
    return TRUE;
  }
  int position = 0;
  while (const char* device = m_requestFile.NextDevice()) m_deviceList.InsertString(position++, device);
  // A file without devices leaves both lists empty; OK then asks for a kind.
  if (m_deviceList.GetCount() > 0) {
    m_deviceList.SetCurSel(0);
    FillKinds();
  }
  m_deviceNumberEdit.SetWindowText("0");
  m_nDeviceNumber = 0;
  return TRUE;
}

void CRequestDialog::OnSelChangeDevice() { FillKinds(); }

void CRequestDialog::FillKinds() {
  m_status.Reset();
  const int selected = m_deviceList.GetCurSel();
  if (selected == LB_ERR) return;
  m_deviceList.GetText(selected, m_szDevice);
  m_kindList.ResetContent();
  int position = 0;
  while (const char* kind = m_requestFile.NextKind(m_szDevice.c_str())) m_kindList.InsertString(position++, kind);
  if (m_status.CopyFrom(m_requestFile.m_status, nullptr, true)) m_kindList.SetCurSel(0);
}

void CRequestDialog::OnOK() {
  const int device = m_deviceList.GetCurSel();
  const int kind = m_kindList.GetCurSel();
  if (kind == LB_ERR || device == LB_ERR) {
    vmx::Services().Beep(MB_ICONASTERISK);
    StatusRecord::ShowRecord(request_dialog_msg::kSelectKind);
    GotoDlgCtrl(&m_kindList);
    return;
  }
  m_deviceList.GetText(device, m_szDevice);
  m_kindList.GetText(kind, m_szKind);

  CParamDialog prompt(this);
  m_requestFile.SetParamPrompt(&prompt);
  // The reader answers from memory: only its status can say no.
  const BYTE* built = m_requestFile.Assemble(m_szDevice.c_str(), m_szKind.c_str(), m_nDeviceNumber);
  m_requestFile.SetParamPrompt(nullptr);
  if (!m_requestFile.m_status.Report()) return;
  if (!built) return;  // a parameter was cancelled: choose again

  m_request.fill(0);
  std::memcpy(m_request.data(), built, std::min<std::size_t>(GetRequestLength(), m_request.size()));
  CDialog::OnOK();
}
