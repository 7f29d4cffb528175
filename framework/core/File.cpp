#include "framework/core/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "platform/FindFile.h"
#include "platform/Text.h"

int CFileException::CauseFromErrno(int err) {
  switch (err) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:  // a symbolic link refused by osNoFollow
      return accessDenied;
    case EBADF: return invalidFile;
    case ENOTEMPTY: return removeCurrentDir;
    case ESPIPE: return badSeek;
    case EIO: return hardIO;
    case EBUSY:
    case ETXTBSY: return sharingViolation;
    case EDEADLK:
    case ENOLCK: return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return generic;
  }
}

void CFileException::ThrowErrno(int err, const std::string& fileName) {
  throw CFileException(CauseFromErrno(err), err, fileName);
}

namespace {

int OpenFlagsFor(UINT flags) {
  int o = 0;
  switch (flags & 3) {
    case CFile::modeWrite: o = O_WRONLY; break;
    case CFile::modeReadWrite: o = O_RDWR; break;
    default: o = O_RDONLY; break;
  }
  if (flags & CFile::modeCreate) {
    o |= O_CREAT;
    if (!(flags & CFile::modeNoTruncate)) o |= O_TRUNC;
  }
  if (flags & CFile::osNoFollow) o |= O_NOFOLLOW;
  if (flags & CFile::osRegularOnly) o |= O_NONBLOCK;
  return o | O_CLOEXEC;
}

void FillStatus(const std::string& path, const struct stat& st, CFileStatus& status) {
  status.m_ctime = st.st_ctime;
  status.m_mtime = st.st_mtime;
  status.m_atime = st.st_atime;
  status.m_size = st.st_size;
  status.m_attribute = vmx::FileAttributes(AT_FDCWD, path.c_str(), st);
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  status.m_strFullName = ec ? path : abs.lexically_normal().string();
}

}  // namespace

CFile::CFile(const std::string& path, UINT flags) {
  CFileException e;
  if (!Open(path, flags, &e)) throw e;
}

CFile::~CFile() { Abort(); }

BOOL CFile::Open(const std::string& path, UINT flags, CFileException* error) {
  Abort();
  m_strFileName = path;
  const bool regularOnly = flags & osRegularOnly;
  int fd = ::open(path.c_str(), OpenFlagsFor(flags), 0666);
  int err = errno;
  int cause = CFileException::CauseFromErrno(err);
  if (fd < 0 && regularOnly && (err == ENXIO || err == ENODEV)) cause = CFileException::badPath;  // a socket, a device
  if (fd >= 0) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
      err = errno;
      cause = CFileException::CauseFromErrno(err);
    } else if (S_ISDIR(st.st_mode)) {  // a directory opens on Linux but cannot be read as a file
      err = EISDIR;
      cause = CFileException::CauseFromErrno(err);
    } else if (regularOnly && !S_ISREG(st.st_mode)) {
      err = EINVAL;
      cause = CFileException::badPath;
    } else {
      // Reads of a regular file never block; later reads keep the usual mode.
      if (regularOnly) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      m_hFile = fd;
      return TRUE;
    }
    ::close(fd);
  }
  if (error) {
    *error = CFileException(cause, err, path);
    return FALSE;
  }
  throw CFileException(cause, err, path);
}

void CFile::ThrowLastError() const { CFileException::ThrowErrno(errno, m_strFileName); }

UINT CFile::Read(void* buffer, UINT count) {
  if (m_hFile < 0) CFileException::ThrowErrno(EBADF, m_strFileName);
  auto* p = static_cast<char*>(buffer);
  UINT done = 0;
  while (done < count) {
    ssize_t n = ::read(m_hFile, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowLastError();
    }
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  if (m_hFile < 0) CFileException::ThrowErrno(EBADF, m_strFileName);
  auto* p = static_cast<const char*>(buffer);
  UINT done = 0;
  while (done < count) {
    ssize_t n = ::write(m_hFile, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowLastError();
    }
    if (n == 0) CFileException::ThrowErrno(ENOSPC, m_strFileName);
    done += static_cast<UINT>(n);
  }
}

std::int64_t CFile::Seek(std::int64_t offset, UINT from) {
  if (m_hFile < 0) CFileException::ThrowErrno(EBADF, m_strFileName);
  int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
  off_t r = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
  if (r < 0) throw CFileException(CFileException::badSeek, errno, m_strFileName);
  return r;
}

std::int64_t CFile::GetPosition() const {
  if (m_hFile < 0) CFileException::ThrowErrno(EBADF, m_strFileName);
  off_t r = ::lseek(m_hFile, 0, SEEK_CUR);
  if (r < 0) ThrowLastError();
  return r;
}

std::int64_t CFile::GetLength() const {
  struct stat st;
  if (m_hFile < 0 || fstat(m_hFile, &st) != 0) CFileException::ThrowErrno(m_hFile < 0 ? EBADF : errno, m_strFileName);
  return st.st_size;
}

void CFile::Flush() {}

void CFile::Sync() {
  Flush();
  if (m_hFile >= 0 && ::fsync(m_hFile) != 0 && errno != EINVAL) ThrowLastError();
}

void CFile::Close() {
  if (m_hFile < 0) return;
  int fd = m_hFile;
  m_hFile = -1;
  // Linux closes the descriptor even when close reports an error (a delayed
  // write failure on NFS, say); the error still reaches the caller.
  if (::close(fd) != 0 && errno != EINTR) ThrowLastError();
}

void CFile::Attach(int fd, const std::string& path) {
  Abort();
  m_hFile = fd;
  m_strFileName = path;
}

void CFile::Abort() {
  if (m_hFile >= 0) ::close(m_hFile);
  m_hFile = -1;
}

BOOL CFile::GetStatus(CFileStatus& status) const {
  struct stat st;
  if (m_hFile < 0 || fstat(m_hFile, &st) != 0) return FALSE;
  FillStatus(m_strFileName, st, status);
  return TRUE;
}

void CFile::Remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0) CFileException::ThrowErrno(errno, path);
}

void CFile::Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) CFileException::ThrowErrno(errno, from);
}

BOOL CFile::GetStatus(const std::string& path, CFileStatus& status) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return FALSE;
  FillStatus(path, st, status);
  return TRUE;
}

void CFile::SetStatus(const std::string& path, const CFileStatus& status) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) CFileException::ThrowErrno(errno, path);
  mode_t mode = st.st_mode & 07777;
  mode_t want = (status.m_attribute & kAttrReadOnly) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  if (want != mode && ::chmod(path.c_str(), want) != 0) CFileException::ThrowErrno(errno, path);
  if (status.m_mtime != 0) {
    struct timespec times[2];
    times[0].tv_sec = status.m_atime ? status.m_atime : status.m_mtime;
    times[0].tv_nsec = 0;
    times[1].tv_sec = status.m_mtime;
    times[1].tv_nsec = 0;
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) CFileException::ThrowErrno(errno, path);
  }
}

// ---- CStdioFile ----

CStdioFile::~CStdioFile() { CStdioFile::Abort(); }

BOOL CStdioFile::Open(const std::string& path, UINT flags, CFileException* error) {
  Abort();
  if (!CFile::Open(path, flags, error)) return FALSE;
  const char* mode = (flags & 3) == modeWrite ? "wb" : (flags & 3) == modeReadWrite ? "r+b" : "rb";
  m_pStream = ::fdopen(m_hFile, mode);
  if (!m_pStream) {
    int err = errno;
    CFile::Abort();
    if (error) {
      *error = CFileException(CFileException::CauseFromErrno(err), err, path);
      return FALSE;
    }
    CFileException::ThrowErrno(err, path);
  }
  m_text = !(flags & typeBinary);
  return TRUE;
}

UINT CStdioFile::Read(void* buffer, UINT count) {
  if (!m_pStream) CFileException::ThrowErrno(EBADF, m_strFileName);
  std::size_t n = std::fread(buffer, 1, count, m_pStream);
  if (n < count && std::ferror(m_pStream)) ThrowLastError();
  return static_cast<UINT>(n);
}

void CStdioFile::Write(const void* buffer, UINT count) {
  if (!m_pStream) CFileException::ThrowErrno(EBADF, m_strFileName);
  if (std::fwrite(buffer, 1, count, m_pStream) != count) ThrowLastError();
}

std::int64_t CStdioFile::Seek(std::int64_t offset, UINT from) {
  if (!m_pStream) CFileException::ThrowErrno(EBADF, m_strFileName);
  int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
  if (::fseeko(m_pStream, static_cast<off_t>(offset), whence) != 0)
    throw CFileException(CFileException::badSeek, errno, m_strFileName);
  return ::ftello(m_pStream);
}

std::int64_t CStdioFile::GetPosition() const {
  if (!m_pStream) CFileException::ThrowErrno(EBADF, m_strFileName);
  off_t r = ::ftello(m_pStream);
  if (r < 0) ThrowLastError();
  return r;
}

void CStdioFile::Flush() {
  if (m_pStream && std::fflush(m_pStream) != 0) ThrowLastError();
}

void CStdioFile::Close() {
  if (!m_pStream) return;
  std::FILE* f = m_pStream;
  m_pStream = nullptr;
  m_hFile = -1;  // fclose closes the descriptor
  if (std::fclose(f) != 0) ThrowLastError();
}

void CStdioFile::Abort() {
  if (m_pStream) {
    std::fclose(m_pStream);
    m_pStream = nullptr;
    m_hFile = -1;
  }
  CFile::Abort();
}

bool CStdioFile::ReadString(std::string& line, UINT maxChars) {
  if (!m_pStream) CFileException::ThrowErrno(EBADF, m_strFileName);
  line.clear();
  if (maxChars < 2) return false;
  std::string raw;
  UINT chars = 0;
  while (chars < maxChars - 1) {
    int c = std::fgetc(m_pStream);
    if (c == EOF) break;
    if (m_text && c == '\r') {
      int next = std::fgetc(m_pStream);
      if (next == '\n') {
        c = '\n';
      } else if (next != EOF) {
        std::ungetc(next, m_pStream);
      }
    }
    raw.push_back(static_cast<char>(c));
    // A multi-byte character is read whole so that no line ends inside one.
    std::size_t extra = 0;
    auto b = static_cast<unsigned char>(c);
    if (m_encoding == Encoding::Utf8) {
      extra = vmx::Utf8SequenceLength(b) - 1;
    } else if (m_encoding == Encoding::Cp932) {
      extra = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 1 : 0;
    }
    for (std::size_t k = 0; k < extra; ++k) {
      int t = std::fgetc(m_pStream);
      if (t == EOF) break;
      if (t == '\n' || t == '\r') {  // a broken sequence never swallows a line end
        std::ungetc(t, m_pStream);
        break;
      }
      raw.push_back(static_cast<char>(t));
    }
    ++chars;
    if (c == '\n') break;
  }
  if (std::ferror(m_pStream)) ThrowLastError();
  if (raw.empty()) return false;
  line = m_encoding == Encoding::Cp932 ? vmx::Cp932ToUtf8(raw) : std::move(raw);
  return true;
}
