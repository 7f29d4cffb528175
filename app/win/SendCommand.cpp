// SEND: a dump file to the MIDI output.
#include "app/win/ControlPanel.h"
#include "app/status/Catalogue.h"
#include "framework/win/FileDialog.h"
#include "platform/UserServices.h"
#include "res/ResourceIds.h"

namespace {

constexpr const char* kDumpFilter =
    "Bulk Dump(*.blk)|*.blk|Bulk Dump(*.syx)|*.syx|Bulk Dump(*.dmp)|*.dmp|All Files(*.*)|*.*||";

// The hourglass for as long as the send runs, however it ends.
class WaitCursor {
 public:
  WaitCursor() { vmx::Services().SetWaitCursor(true); }
  ~WaitCursor() { vmx::Services().SetWaitCursor(false); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

void CControlPanel::OnSend() {
  SetDlgItemText(IDC_STATUS, "");
  CFileDialog dialog(TRUE, "blk", nullptr, OFN_HIDEREADONLY, kDumpFilter, this);
  if (dialog.DoModal() != IDOK) return;

  SetDlgItemText(IDC_STATUS, StatusRecord::RecordText(app_msg::kSending));
  UpdateWindow();  // nothing is painted again until the send is over

  bool readFailed = false;
  CFileException readError;
  {
    WaitCursor wait;
    // No window message is handled until SendFile returns.
    try {
      m_midi.SendFile(dialog.GetPathName());
    } catch (const CFileException& e) {
      readFailed = true;
      readError = e;
    }
  }
  SetDlgItemText(IDC_STATUS, "");
  if (readFailed) {
    // Reading the dump failed part-way: what was sent stays sent; the
    // cause is shown as the file-error box.
    m_status.SetFileErrorText(readError, true);
    return;
  }
  if (m_midi.m_status.Report()) SetDlgItemText(IDC_STATUS, StatusRecord::RecordText(app_msg::kSent));
}
