#include "framework/win/FileDialog.h"

#include <filesystem>

namespace {
std::string g_folder;  // of the file chosen last
}  // namespace

std::string vmx::win::FileDialogFolder() { return g_folder; }
void vmx::win::ResetFileDialogFolder() { g_folder.clear(); }

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defExt, const char* fileName, DWORD flags,
                         const char* filter, CWnd*) {
  m_request.open = openFileDialog != FALSE;
  m_request.defaultExt = defExt ? defExt : "";
  m_request.initialName = fileName ? fileName : "";
  // A full path names the folder to open in and the file to preselect there.
  if (const std::filesystem::path given = m_request.initialName; given.is_absolute() && given.has_filename()) {
    m_request.folder = given.parent_path().string();
    m_request.initialName = given.filename().string();
  }
  m_request.flags = flags;
  m_request.filter = filter ? filter : "";
}

int CFileDialog::DoModal() {
  if (m_request.folder.empty()) m_request.folder = g_folder;
  auto chosen = vmx::Services().FileDialog(m_request);
  if (!chosen || chosen->empty()) return IDCANCEL;
  std::string path = *chosen;
  const std::string& ext = m_request.defaultExt;
  const auto name = std::filesystem::path(path).filename().string();
  if (!ext.empty() && name.find('.') == std::string::npos) {
    // A name given without an extension gets the default one; an existing
    // file chosen to be read keeps its own name.
    std::error_code ec;
    const std::string withExt = path + "." + ext;
    if (!m_request.open || (!std::filesystem::exists(path, ec) && std::filesystem::exists(withExt, ec)))
      path = withExt;
  }
  m_path = path;
  m_previousFolder = g_folder;
  m_chosen = true;
  g_folder = std::filesystem::path(path).parent_path().string();
  return IDOK;
}

void CFileDialog::ForgetFolder() {
  if (m_chosen) g_folder = m_previousFolder;
  m_chosen = false;
}
