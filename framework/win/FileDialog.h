// Open and save dialogs with the old filter string, shown through the
// user-facing services (platform/UserServices.h) so tests can answer them.
// Each opens in the folder of the file last chosen in any of them during the
// run (the current directory before the first), as the old dialogs did by
// moving the current directory; a folder whose file could not be opened or
// saved is not kept (ForgetFolder), so the next dialog does not open there.
#pragma once

#include <string>

#include "framework/win/Wnd.h"
#include "platform/UserServices.h"

class CFileDialog {
 public:
  // filter: "desc|pattern|desc|pattern||"; flags: OFN_HIDEREADONLY, OFN_OVERWRITEPROMPT.
  CFileDialog(BOOL openFileDialog, const char* defExt = nullptr, const char* fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
              CWnd* parent = nullptr);
  // IDOK with a path chosen, else IDCANCEL.
  int DoModal();
  // The full path chosen.
  std::string GetPathName() const { return m_path; }
  // The file chosen could not be used: the next dialog opens where it would
  // have opened before this one.
  void ForgetFolder();

  vmx::FileDialogRequest m_request;

 private:
  std::string m_path;
  std::string m_previousFolder;
  bool m_chosen = false;
};

namespace vmx::win {
// The folder the next file dialog opens in; empty: the current directory.
std::string FileDialogFolder();
void ResetFileDialogFolder();  // tests
}  // namespace vmx::win
