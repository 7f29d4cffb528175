#include "files/Recording.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "status/StatusFile.h"
#include "files/FilesCatalogue.h"

namespace {

std::string ParentOf(const std::string& path) {
  std::string parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

namespace vmx {

int RenameNoReplace(const std::string& from, const std::string& to, bool replace) {
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link refuses an existing name too.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

int SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return err;
}

}  // namespace vmx

BOOL CRecording::Hold(int fd, const std::string& path, int err) {
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) != 0) {
    err = errno;
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) {
    const CFileException e(CFileException::CauseFromErrno(err), err, path);
    m_status.Set(tempfile_msg::kFileOpen, m_status.SetFileErrorText(e, false));
    return FALSE;
  }
  m_file.Attach(fd, path);
  m_dev = st.st_dev;
  m_ino = st.st_ino;
  return TRUE;
}

BOOL CRecording::Create(const std::string& dir) {
  m_status.Reset();
  m_file.Abort();
  // A name that is taken between the test and the creation is tried again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    CStatusFile namer;
    const char* name = namer.MakeTempName(dir.c_str(), "bk");
    if (!name) {
      m_status = namer.m_status;
      return FALSE;
    }
    const int fd = ::open(name, O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return Hold(fd, name, errno);
  }
  m_status.Set(tempfile_msg::kNoUniqueName);
  return FALSE;
}

BOOL CRecording::Open(const std::string& path) {
  m_status.Reset();
  m_file.Abort();
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
  return Hold(fd, path, errno);
}

CRecording::Name CRecording::CheckName() const {
  struct stat st;
  if (::lstat(Path().c_str(), &st) != 0) return Name::Vanished;
  return st.st_dev == m_dev && st.st_ino == m_ino ? Name::Ours : Name::Replaced;
}

std::uint64_t CRecording::Size() const {
  struct stat st;
  return m_file.IsOpen() && ::fstat(m_file.Handle(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

bool CRecording::Discard() {
  const bool removed = !m_file.IsOpen() || CheckName() != Name::Ours || ::unlink(Path().c_str()) == 0 || errno == ENOENT;
  m_file.Abort();
  return removed;
}

int CRecording::RenameTo(const std::string& target, bool replace) {
  const int fd = m_file.Handle();
  // The bytes are on the disk before the name says the dump is there.
  if (::fchmod(fd, NewFileMode()) != 0 || (::fsync(fd) != 0 && errno != EINVAL)) return errno;
  if (const int err = vmx::RenameNoReplace(Path(), target, replace)) return err;
  m_file.Attach(::fcntl(fd, F_DUPFD_CLOEXEC, 0), target);  // under the name it has now; closes fd
  return vmx::SyncDirectory(ParentOf(target));
}
