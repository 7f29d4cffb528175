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

// One entry of "desc|pattern|desc|pattern||": the label shown as the old
// dialog showed it ("desc", or "desc (pattern)" when desc names no pattern)
// and the patterns it matches. "*.*" matches every file, as it did where
// every name had a dot.
struct NameFilter {
  std::string label;
  std::vector<std::string> patterns;
  bool operator==(const NameFilter&) const = default;
};
std::vector<NameFilter> NameFilters(const std::string& filter);

}  // namespace vmx::win
