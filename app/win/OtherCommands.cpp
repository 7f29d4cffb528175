// PORT, KEYBOARD and HEXDUMP.
#include <new>

#include "app/status/Catalogue.h"
#include "app/win/ControlPanel.h"
#include "app/win/SysExApp.h"
#include "hexview/win/HexDumpDialog.h"
#include "keyboard/win/KeyboardFrame.h"
#include "platform/UserServices.h"
#include "res/ResourceIds.h"

void CControlPanel::OnPort() { SetDlgItemText(IDC_STATUS, ""); }

void CControlPanel::OnKeyboard() {
  SetDlgItemText(IDC_STATUS, "");
  CKeyboardFrame* keyboard = nullptr;
  try {
    keyboard = new CKeyboardFrame;
  } catch (const std::bad_alloc&) {
    vmx::Services().Beep(MB_ICONHAND);
    StatusRecord::ShowRecord(app_msg::kKeyboardNoMemory);
    return;
  }
  keyboard->SetMidi(&m_midi);
  keyboard->SetPortButton(FALSE);
  // A window that cannot be made (its images, its controls) takes the object
  // with it; the user hears why instead of seeing nothing.
  if (!keyboard->Create(this)) {
    vmx::Services().Beep(MB_ICONHAND);
    StatusRecord::ShowRecord(app_msg::kKeyboardNoResource);
  }
}

void CControlPanel::OnHexDump() {
  SetDlgItemText(IDC_STATUS, "");
  CHexDumpDialog viewer(CPoint(m_pApp->GetPosX(), m_pApp->GetPosY()));
  viewer.DoModal();
}
