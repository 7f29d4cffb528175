#include "midi/win/PortDialog.h"

#include "midi/Midi.h"
#include "midi/StoredPort.h"
#include "midi/win/PortDialogCatalogue.h"
#include "res/ResourceIds.h"

CPortDialog::CPortDialog(CWnd* parent) : CDialog(IDD_PORT, parent) {}

BOOL CPortDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_pMidi->GetOutDeviceCount() == 0 && m_pMidi->GetInDeviceCount() == 0) {
    m_status.ShowRecord(port_msg::kNoDevices);
    return TRUE;
  }
  for (const bool output : {true, false}) {
    CComboBox& combo = output ? m_outCombo : m_inCombo;
    std::vector<std::string>& names = output ? m_outNames : m_inNames;
    combo.SubclassDlgItem(output ? IDC_OUTPUTCOMBO : IDC_INPUTCOMBO, this);
    // An unreadable device keeps its place as an empty entry, so that every
    // position stays its device number (its record 14 or 16 is not shown).
    names = vmx::midi::ListedPortNames(*m_pMidi, output);
    for (std::size_t i = 0; i < names.size(); ++i) combo.InsertString(static_cast<int>(i), names[i]);
    const WORD current = output ? m_pMidi->GetOutDevice() : m_pMidi->GetInDevice();
    combo.SetCurSel(current < names.size() ? current : -1);
  }
  return TRUE;
}

bool CPortDialog::Reopen(bool output) {
  CComboBox& combo = output ? m_outCombo : m_inCombo;
  WORD device;
  if (!combo.m_hWnd) {
    // No device at all when the dialog opened: the open fails as it does
    // with any number then (record 2 or 8), and the user is told.
    device = vmx::midi::kUnlistedDevice;
  } else {
    const int s = combo.GetCurSel();
    if (s == CB_ERR) return true;  // nothing chosen: the port is not touched
    const std::vector<std::string>& names = output ? m_outNames : m_inNames;
    device = vmx::midi::StoredPortDevice(static_cast<WORD>(s), names[static_cast<std::size_t>(s)],
                                         vmx::midi::ListedPortNames(*m_pMidi, output));
  }
  if (output) {
    m_pMidi->CloseOut();
    if (m_pMidi->OpenOut(device)) return true;
  } else {
    m_pMidi->CloseIn();
    if (m_pMidi->OpenIn(device)) return true;
  }
  m_pMidi->m_status.Report();
  return false;
}

void CPortDialog::OnOK() {
  if (!Reopen(true) || !Reopen(false)) return;
  CDialog::OnOK();
}
