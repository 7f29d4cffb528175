#include "dump/DumpLoad.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

#include "dump/DumpCatalogue.h"
#include "framework/core/File.h"

namespace vmx::dump {

namespace {

constexpr BYTE kSox = 0xF0;
constexpr std::size_t kReadBytes = 64 * 1024;

LoadResult FileError(StatusRecord& status, const MessageRecord& row, int err, const std::string& path,
                     int cause = -1) {
  const CFileException e(cause >= 0 ? cause : CFileException::CauseFromErrno(err), err, path);
  status.Set(row, status.SetFileErrorText(e, false));
  return LoadResult::Failed;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Reads a pipe, FIFO or terminal to its end, waiting in ppoll so that the
// signals of the wait mask end a wait for a writer or for more bytes.
LoadResult ReadStream(int fd, const std::string& path, std::vector<BYTE>& bytes, StatusRecord& status,
                      const LoadOptions& options) {
  BYTE buffer[kReadBytes];
  for (;;) {
    struct pollfd p{fd, POLLIN, 0};
    if (::ppoll(&p, 1, nullptr, options.waitMask) < 0) {
      if (errno != EINTR) return FileError(status, dump_msg::kFileAccessError, errno, path);
      if (options.interrupted && options.interrupted()) return LoadResult::Interrupted;
      continue;
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return LoadResult::Loaded;
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return FileError(status, dump_msg::kFileAccessError, errno, path);
    }
    if (bytes.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
      status.Set(dump_msg::kFileTooLarge);
      return LoadResult::Failed;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
}

LoadResult ReadRegular(int fd, const std::string& path, Loaded& out, StatusRecord& status) {
  if (static_cast<std::uint64_t>(out.size) > kMaxFileBytes) {
    status.Set(dump_msg::kFileTooLarge);
    return LoadResult::Failed;
  }
  // One byte more than the size, so that reading to the end never grows the
  // vector: growing it would copy the whole file into twice the memory.
  out.bytes.resize(static_cast<std::size_t>(out.size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == out.bytes.size()) out.bytes.resize(got + 1);  // one more: the end, or a file that grew
    const ssize_t n = ::read(fd, out.bytes.data() + got, out.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileError(status, dump_msg::kFileAccessError, errno, path);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got > kMaxFileBytes) {
      status.Set(dump_msg::kFileTooLarge);
      return LoadResult::Failed;
    }
  }
  out.bytes.resize(got);
  struct stat st;
  if (::fstat(fd, &st) != 0) return FileError(status, dump_msg::kFileAccessError, errno, path);
  if (static_cast<std::int64_t>(got) != out.size || st.st_size != out.size || !SameTime(st.st_mtim, out.mtime)) {
    status.Set(dump_msg::kFileChanged);
    return LoadResult::Failed;
  }
  return LoadResult::Loaded;
}

}  // namespace

Loaded::Loaded(Loaded&& other) noexcept { *this = std::move(other); }

Loaded& Loaded::operator=(Loaded&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) ::close(fd);
    bytes = std::move(other.bytes);
    fd = std::exchange(other.fd, -1);
    regular = other.regular;
    size = other.size;
    mtime = other.mtime;
    openError = other.openError;
  }
  return *this;
}

Loaded::~Loaded() {
  if (fd >= 0) ::close(fd);
}

bool Loaded::ChangedSince() const {
  struct stat st;
  if (!regular || fd < 0) return false;
  return ::fstat(fd, &st) != 0 || st.st_size != size || !SameTime(st.st_mtim, mtime);
}

LoadResult Load(const std::string& path, Loaded& out, StatusRecord& status, const LoadOptions& options) {
  status.Reset();
  out = Loaded();
  const bool isStdin = path == kStdin;
  // Without O_NONBLOCK a FIFO's open would wait for a writer where no signal
  // can end it; the wait happens in ppoll instead. Standard input is shared
  // with the shell, so its flags are left as they are.
  const int fd = isStdin ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                         : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  auto refused = [&](int err, int cause = -1) {
    out.openError = err;
    return FileError(status, dump_msg::kFileOpenError, err, path, cause);
  };
  if (fd < 0) return refused(errno);
  out.fd = fd;
  struct stat st;
  if (::fstat(fd, &st) != 0) return refused(errno);
  if (S_ISDIR(st.st_mode)) return refused(EISDIR);
  LoadResult r;
  try {
    if (S_ISREG(st.st_mode)) {
      out.regular = true;
      out.size = st.st_size;
      out.mtime = st.st_mtim;
      r = ReadRegular(fd, path, out, status);
    } else if (S_ISFIFO(st.st_mode) || (isStdin && S_ISCHR(st.st_mode))) {
      r = ReadStream(fd, path, out.bytes, status, options);
    } else {
      // A device: reading one could take for ever or change its state.
      return refused(ENODEV, CFileException::badPath);
    }
  } catch (const std::bad_alloc&) {
    std::vector<BYTE>().swap(out.bytes);  // what was read goes back, so the message can be told
    status.Set(dump_msg::kFileNoMemory);
    return LoadResult::Failed;
  }
  if (r != LoadResult::Loaded) return r;
  if (out.bytes.empty()) {
    status.Set(dump_msg::kFileEmpty);
    return LoadResult::Failed;
  }
  if (options.requireF0 && out.bytes[0] != kSox) {
    status.Set(dump_msg::kFileNotF0);
    return LoadResult::Failed;
  }
  return LoadResult::Loaded;
}

}  // namespace vmx::dump
