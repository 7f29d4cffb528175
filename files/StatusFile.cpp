#include "status/StatusFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "files/FilesCatalogue.h"
#include "platform/Task.h"
#include "platform/Text.h"

namespace {

constexpr UINT kCopyBlock = 1024;

// A name is taken when anything at all sits under it (a dangling link too:
// the receive file refuses to open through one) or when we may not look.
bool NameTaken(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// fsync of a file or directory named by path; EINVAL means the file system
// has nothing to flush.
void SyncPath(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC);
  if (fd < 0) CFileException::ThrowErrno(errno, path);
  int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (err != 0 && err != EINVAL) CFileException::ThrowErrno(err, path);
}

std::string ParentOf(const std::string& path) {
  std::filesystem::path p(path);
  std::string parent = p.parent_path().string();
  return parent.empty() ? "." : parent;
}

}  // namespace

const char* CStatusFile::GetCurrentDir() {
  m_status.Reset();
  if (!vmx::CurrentDirectory(m_szCurDir)) {
    m_szCurDir.clear();
    m_status.Set(tempfile_msg::kNoCurrentDir);
    return nullptr;
  }
  return m_szCurDir.c_str();
}

std::string& CStatusFile::AppendPath(std::string& b, const std::string& name) { return vmx::AppendPath(b, name); }

const char* CStatusFile::MakeTempName(const char* dir, const char* prefix) {
  m_status.Reset();
  if (dir) {
    m_szPath = dir;
  } else {
    const char* cur = GetCurrentDir();
    if (!cur) return nullptr;
    m_szPath = cur;
  }

  char digits[8];
  std::snprintf(digits, sizeof digits, "%06u", vmx::TaskNumber() % 1000000u);
  std::string name = std::string(prefix ? prefix : "tp") + digits;
  const std::size_t first = name.size() - 6;

  // The name is tested where the file will be made, so a directory other
  // than the current one gets a name that is free there.
  for (int attempt = 0; attempt <= 26; ++attempt) {
    if (attempt > 0) name[first] = static_cast<char>('a' + attempt - 1);
    std::string path = m_szPath;
    AppendPath(path, name);
    if (!NameTaken(path)) {
      m_szPath = std::move(path);
      return m_szPath.c_str();
    }
  }
  m_status.Set(tempfile_msg::kNoUniqueName);
  return nullptr;
}

BOOL CStatusFile::CopyFile(const std::string& target, const std::string& source) {
  m_status.Reset();
  CFileException error;
  CFile in;
  if (!in.Open(source, CFile::modeRead | CFile::typeBinary | CFile::shareCompat, &error)) {
    m_status.Set(tempfile_msg::kFileOpen,
                 Labelled(tempfile_msg::kCopySourceLabel, m_status.SetFileErrorText(error, false)));
    return FALSE;
  }
  if (!CopyFile(target, in)) return FALSE;
  try {
    in.Close();
  } catch (const CFileException& e) {
    m_status.Set(tempfile_msg::kFileAccess, Labelled(tempfile_msg::kCopySourceLabel, m_status.SetFileErrorText(e, false)));
    return FALSE;
  }
  return TRUE;
}

BOOL CStatusFile::CopyFile(const std::string& target, const CFile& source) {
  m_status.Reset();
  const MessageRecord& sourceLabel = tempfile_msg::kCopySourceLabel;
  const MessageRecord& targetLabel = tempfile_msg::kCopyTargetLabel;
  auto fail = [this](const MessageRecord& row, const MessageRecord& label, const CFileException& e) {
    m_status.Set(row, Labelled(label, m_status.SetFileErrorText(e, false)));
    return FALSE;
  };

  CFileStatus targetStatus;
  if (CFile::GetStatus(target, targetStatus) &&
      (targetStatus.m_attribute & (kAttrReadOnly | kAttrHidden | kAttrSystem))) {
    targetStatus.m_attribute = kAttrArchive;
    try {
      CFile::SetStatus(target, targetStatus);
    } catch (const CFileException& e) {
      return fail(tempfile_msg::kFileAccess, targetLabel, e);
    }
  }

  // Saving onto the source itself would truncate it before a byte is read,
  // and the caller then removes the temporary file: refuse instead.
  struct stat sourceSt, targetSt;
  if (::fstat(source.Handle(), &sourceSt) != 0)
    return fail(tempfile_msg::kFileOpen, sourceLabel, CFileException(CFileException::CauseFromErrno(errno), errno,
                                                                     source.GetFilePath()));
  if (::stat(target.c_str(), &targetSt) == 0 && sourceSt.st_dev == targetSt.st_dev &&
      sourceSt.st_ino == targetSt.st_ino) {
    return fail(tempfile_msg::kFileOpen, targetLabel, CFileException(CFileException::accessDenied, EEXIST, target));
  }

  CFileException error;
  CFile out;
  if (!out.Open(target, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error))
    return fail(tempfile_msg::kFileOpen, targetLabel, error);

  // Read at offsets from the descriptor as it is held: the source's own
  // position (a recording still open for writing) is left alone.
  const MessageRecord* label = &sourceLabel;
  try {
    char buffer[kCopyBlock];
    for (off_t at = 0;;) {
      label = &sourceLabel;
      const ssize_t n = ::pread(source.Handle(), buffer, kCopyBlock, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) CFileException::ThrowErrno(errno, source.GetFilePath());
      if (n == 0) break;
      label = &targetLabel;
      out.Write(buffer, static_cast<UINT>(n));
      at += n;
    }
    // The caller removes the temporary file next; the copy must be on the
    // disk, not only in the page cache, before we say it is complete.
    label = &targetLabel;
    out.Sync();
    out.Close();
  } catch (const CFileException& e) {
    return fail(tempfile_msg::kFileAccess, *label, e);
  }

  // Date, time and attributes; an exception here leaves for the caller.
  CFileStatus sourceStatus;
  if (!source.GetStatus(sourceStatus)) CFileException::ThrowErrno(errno, source.GetFilePath());
  if (!CFile::GetStatus(target, targetStatus)) CFileException::ThrowErrno(errno, target);
  sourceStatus.m_strFullName = targetStatus.m_strFullName;
  CFile::SetStatus(target, sourceStatus);

  // The new name and the attributes are durable too.
  try {
    SyncPath(target, 0);
    SyncPath(ParentOf(target), O_DIRECTORY);
  } catch (const CFileException& e) {
    return fail(tempfile_msg::kFileAccess, targetLabel, e);
  }
  return TRUE;
}
