// PORT, KEYBOARD and HEXDUMP.
#include "app/win/ControlPanel.h"
#include "res/ResourceIds.h"

void CControlPanel::OnPort() { SetDlgItemText(IDC_STATUS, ""); }

void CControlPanel::OnKeyboard() { SetDlgItemText(IDC_STATUS, ""); }

void CControlPanel::OnHexDump() { SetDlgItemText(IDC_STATUS, ""); }
