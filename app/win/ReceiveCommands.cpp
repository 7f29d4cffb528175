// RCV, STOP and the reception timer.
#include "app/win/ControlPanel.h"
#include "res/ResourceIds.h"

void CControlPanel::MakeTempFileName() { m_szTempName.clear(); }

void CControlPanel::OnRcv() { SetDlgItemText(IDC_STATUS, ""); }

void CControlPanel::OnStop() { SetDlgItemText(IDC_STATUS, ""); }

void CControlPanel::OnTimer(UINT id) { CDialog::OnTimer(id); }
