// The port settings dialog: the MIDI output and input chosen by name from
// every device the system lists, the ports of the given device object
// reopened on OK. The caller keeps the choice (or not).
#pragma once

#include <string>
#include <vector>

#include "status/StatusRecord.h"
#include "framework/win/Controls.h"
#include "framework/win/Dialog.h"

class CMidi;

class CPortDialog : public CDialog {
 public:
  explicit CPortDialog(CWnd* parent = nullptr);
  ~CPortDialog() override = default;

  // The device object to configure; set before DoModal.
  void SetMidi(CMidi* midi) { m_pMidi = midi; }

  // Lists every device at its own number and selects the ones last opened.
  BOOL OnInitDialog() override;
  // Reopens the output, then the input; the dialog ends only when both did.
  void OnOK() override;

  StatusRecord m_status;
  CMidi* m_pMidi = nullptr;
  CComboBox m_outCombo;
  CComboBox m_inCombo;

 private:
  // Reopens one port with the device chosen in its list; false when it failed (reported).
  bool Reopen(bool output);

  // The names as listed, so that OK opens the port the user saw even if
  // another came or went in front of it since.
  std::vector<std::string> m_outNames, m_inNames;
};
