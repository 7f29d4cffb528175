#include "files/FileSearch.h"

#include <sys/stat.h>

#include <cstdlib>

#include "files/FilesCatalogue.h"
#include "platform/Task.h"
#include "platform/Text.h"

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string CFileSearch::RegularFileIn(const std::string& dir, const std::string& name) {
  std::string path = dir;
  AppendPath(path, name);
  if (IsRegularFile(path)) return path;
  if (name.empty() || name.find('/') != std::string::npos) return {};
  // Hidden and system bits allowed, the directory bit not: regular files only.
  vmx::FindRecord rec;
  std::string best;
  for (int r = vmx::FindFirst(path, vmx::kFindHidden | vmx::kFindSystem, rec, vmx::kFindIgnoreCase | vmx::kFindLiteral);
       r == 0; r = vmx::FindNext(rec)) {
    if (best.empty() || rec.name < best) best = rec.name;
  }
  if (best.empty()) return {};
  path = dir;
  return AppendPath(path, best);
}

CFileSearch::CFileSearch() = default;

CFileSearch::CFileSearch(const char* pattern, const char* dir, WORD attrib, BOOL recurse) {
  Start(pattern, dir, attrib, recurse);
}

std::string& CFileSearch::AppendPath(std::string& dir, const std::string& name) { return vmx::AppendPath(dir, name); }

BOOL CFileSearch::Start(const char* pattern, const char* dir, WORD attrib, BOOL recurse) {
  m_pattern = pattern ? pattern : "";
  m_pszPattern = pattern ? m_pattern.c_str() : m_szDefaultPattern;
  vmx::FindClose(m_fileFind);
  vmx::FindClose(m_dirFind);
  if (dir && *dir) {
    m_dir = dir;
    m_pszDir = m_dir.c_str();
  } else {
    if (!vmx::CurrentDirectory(m_szCurDir)) {
      m_szCurDir.clear();
      m_pszDir = nullptr;
      m_pszFileDir = nullptr;
      m_startFailed = TRUE;
      m_status.Set(filesearch_msg::kNoCurrentDir);
      return FALSE;
    }
    m_pszDir = m_szCurDir.c_str();
  }
  m_startFailed = FALSE;
  m_nAttrib = attrib;
  m_bRecurse = recurse;
  m_foundDirs.RemoveAll();
  m_foundFiles.RemoveAll();
  m_pendingDirs.RemoveAll();
  m_pendingFlags.RemoveAll();
  m_szScanDir = m_pszDir;
  m_bFirstDir = TRUE;
  m_pszFileDir = m_pszDir;
  m_bFirstFile = TRUE;
  return TRUE;
}

const char* CFileSearch::FindNext() {
  if (m_startFailed) {
    m_status.Set(filesearch_msg::kNoCurrentDir);
    return nullptr;
  }
  m_status.Reset();
  for (;;) {
    if (!m_pszFileDir) return nullptr;  // never started, or the walk has ended
    int r;
    if (m_bFirstFile) {
      // The directory is copied when its enumeration starts, so the paths
      // handed out always belong to the enumeration that found them.
      m_szFileDir = m_pszFileDir;
      m_szWork = m_szFileDir;
      AppendPath(m_szWork, m_pszPattern);
      r = vmx::FindFirst(m_szWork, m_nAttrib, m_fileFind, vmx::kFindIgnoreCase);
      m_bFirstFile = FALSE;
    } else {
      r = vmx::FindNext(m_fileFind);
    }
    if (r == 0) {
      m_szFoundFile = m_szFileDir;
      AppendPath(m_szFoundFile, m_fileFind.name);
      return m_szFoundFile.c_str();
    }
    if (!m_bRecurse) return nullptr;
    m_bFirstFile = TRUE;
    m_pszFileDir = NextSubDirectory();
    if (!m_pszFileDir) return nullptr;  // the end, or a failure in m_status
  }
}

const char* CFileSearch::NextSubDirectory() {
  if (m_startFailed) {
    m_status.Set(filesearch_msg::kNoCurrentDir);
    return nullptr;
  }
  m_status.Reset();
  if (!m_pszDir) return nullptr;
  for (;;) {
    int r;
    if (m_bFirstDir) {
      std::string work = m_szScanDir;
      AppendPath(work, "*.");
      r = vmx::FindFirst(work, vmx::kFindDirectory, m_dirFind, vmx::kFindIgnoreCase);
      m_bFirstDir = FALSE;
    } else {
      r = vmx::FindNext(m_dirFind);
    }
    if (r == 0) {
      if (m_dirFind.name[0] == '.' || m_dirFind.attrib != vmx::kFindDirectory || m_dirFind.symlink) continue;
      m_szFoundDir = m_szScanDir;
      AppendPath(m_szFoundDir, m_dirFind.name);
      try {
        m_pendingDirs.Add(m_szFoundDir);
        m_pendingFlags.Add(1);
      } catch (const CMemoryException&) {
        m_pendingDirs.RemoveAll();
        m_pendingFlags.RemoveAll();
        m_status.Set(filesearch_msg::kTooManyDirs);
        return nullptr;
      }
      return m_szFoundDir.c_str();
    }
    if (m_pendingDirs.IsEmpty() || !m_bRecurse) return nullptr;
    // Taking the head of a double-ended queue costs the same however long it
    // is, and hands each emptied block of it back as it goes.
    m_szScanDir = std::move(m_pendingDirs[0]);
    m_pendingDirs.RemoveAt(0);
    m_pendingFlags.RemoveAt(0);
    m_bFirstDir = TRUE;
  }
}

CStringArray* CFileSearch::FindAll() {
  m_status.Reset();
  m_foundFiles.RemoveAll();
  while (const char* path = FindNext()) {
    try {
      m_foundFiles.Add(path);
    } catch (const CMemoryException&) {
      m_foundFiles.RemoveAll();
      m_status.Set(filesearch_msg::kNoMemoryFiles);
      return nullptr;
    }
  }
  return m_startFailed ? nullptr : &m_foundFiles;
}

CStringArray* CFileSearch::FindAllSubDirectories() {
  m_status.Reset();
  m_foundDirs.RemoveAll();
  while (const char* path = NextSubDirectory()) {
    try {
      m_foundDirs.Add(path);
    } catch (const CMemoryException&) {
      m_foundDirs.RemoveAll();
      m_status.Set(filesearch_msg::kNoMemoryDirs);
      return nullptr;
    }
  }
  return m_startFailed ? nullptr : &m_foundDirs;
}

const char* CFileSearch::SearchPath() {
  const std::string name = m_pszPattern ? m_pszPattern : m_szDefaultPattern;
  m_szPathResult.clear();
  std::string cwd;
  if (vmx::CurrentDirectory(cwd)) m_szPathResult = RegularFileIn(cwd, name);
  if (m_szPathResult.empty()) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (m_szPathResult.empty() && !rest.empty()) {
      const auto colon = rest.find(':');
      const std::string dir(rest.substr(0, colon));
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
      if (!dir.empty()) m_szPathResult = RegularFileIn(dir, name);
    }
  }
  return m_szPathResult.empty() ? nullptr : m_szPathResult.c_str();
}
