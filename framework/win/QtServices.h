// The user-facing services as users see them: Qt message boxes captioned with
// the program's title, beeps, file dialogs, the wait cursor, the help page.
#pragma once

#include <string>
#include <vector>

#include "platform/UserServices.h"

namespace vmx::win {

class QtServices : public UserServices {
 public:
  void Beep(UINT type) override;
  int MessageBox(const std::string& text, UINT type) override;
  std::optional<std::string> FileDialog(const FileDialogRequest& request) override;
  void SetWaitCursor(bool on) override;
  bool ShowHelp(const std::string& path) override;

 private:
  int m_waitDepth = 0;
};

// "desc|pattern|desc|pattern||" as name filters ("desc (pattern)"); a "*.*"
// pattern means every file here, where names need no dot.
std::vector<std::string> NameFilters(const std::string& filter);

}  // namespace vmx::win
