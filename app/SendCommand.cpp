// SEND: a dump file to the MIDI output.
#include "app/ControlPanel.h"
#include "res/ResourceIds.h"

void CControlPanel::OnSend() { SetDlgItemText(IDC_STATUS, ""); }
