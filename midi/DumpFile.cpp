#include "midi/DumpFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "framework/core/File.h"
#include "midi/Midi.h"
#include "midi/MidiCatalogue.h"

namespace vmx::dump {

namespace {

constexpr BYTE kSox = 0xF0;
constexpr BYTE kEox = 0xF7;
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
      if (errno != EINTR) return FileError(status, midi_msg::kFileAccessError, errno, path);
      if (options.interrupted && options.interrupted()) return LoadResult::Interrupted;
      continue;
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return LoadResult::Loaded;
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return FileError(status, midi_msg::kFileAccessError, errno, path);
    }
    if (bytes.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
      status.Set(midi_msg::kFileTooLarge);
      return LoadResult::Failed;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
}

LoadResult ReadRegular(int fd, const std::string& path, Loaded& out, StatusRecord& status) {
  if (static_cast<std::uint64_t>(out.size) > kMaxFileBytes) {
    status.Set(midi_msg::kFileTooLarge);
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
    if (n < 0) return FileError(status, midi_msg::kFileAccessError, errno, path);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got > kMaxFileBytes) {
      status.Set(midi_msg::kFileTooLarge);
      return LoadResult::Failed;
    }
  }
  out.bytes.resize(got);
  struct stat st;
  if (::fstat(fd, &st) != 0) return FileError(status, midi_msg::kFileAccessError, errno, path);
  if (static_cast<std::int64_t>(got) != out.size || st.st_size != out.size || !SameTime(st.st_mtim, out.mtime)) {
    status.Set(midi_msg::kFileChanged);
    return LoadResult::Failed;
  }
  return LoadResult::Loaded;
}

class Sender {
 public:
  Sender(CMidi& midi, const Hooks& hooks) : m_midi(midi), m_hooks(hooks) {}

  Result Run(const BYTE* data, std::size_t n) {
    for (std::size_t chunk = 0; chunk < n; chunk += kChunkBytes) {
      const std::size_t end = std::min(n, chunk + kChunkBytes);
      std::size_t i = chunk;
      while (i < end) {
        if (!m_inMessage) {
          // Between messages: everything up to the next F0 stays behind.
          const auto* next = static_cast<const BYTE*>(std::memchr(data + i, kSox, end - i));
          if (!next) break;
          i = static_cast<std::size_t>(next - data);
        }
        // The run of message bytes from here; a stop asked for ends it at
        // the F7 of the message under way.
        std::size_t j = i;
        bool in = m_inMessage;
        while (j < end) {
          const BYTE b = data[j];
          if (!in && b != kSox) break;
          ++j;
          if (b == kSox) in = true;
          else if (b == kEox) {
            in = false;
            if (m_stopping) break;
          }
        }
        if (!Piece(data + i, j - i)) {
          // A stop that came with the last message costs nothing: all went.
          if (m_result == Result::Stopped && !m_cut && !std::memchr(data + j, kSox, n - j)) return Result::Sent;
          return m_result;
        }
        i = j;
      }
      if (m_hooks.progress) m_hooks.progress(end);
    }
    return Result::Sent;
  }

  std::uint64_t sent = 0;

 private:
  static UINT End(const BYTE* p, std::size_t n) {
    const auto* f7 = static_cast<const BYTE*>(std::memchr(p, kEox, n));
    return f7 ? static_cast<UINT>(f7 - p + 1) : 0;
  }

  bool Piece(const BYTE* p, std::size_t n) {
    if (!m_hooks.afterMessage) return Block(p, n);
    while (n > 0) {
      const UINT e = End(p, n);
      const std::size_t len = e ? e : n;
      if (!Block(p, len)) return false;
      if (e) m_hooks.afterMessage();
      p += len;
      n -= len;
    }
    return true;
  }

  bool Block(const BYTE* p, std::size_t n) {
    if (!m_midi.SendExclusive(p, static_cast<short>(n))) {
      m_result = Result::Failed;
      return false;
    }
    sent += n;
    m_inMessage = p[n - 1] != kEox;
    const int stops = m_hooks.stops ? m_hooks.stops() : 0;
    if (stops >= 2 && m_inMessage) {
      // Ends the message the instrument is inside of; its data is incomplete
      // and the instrument drops it, but it is not left waiting for the rest.
      static const BYTE eox = kEox;
      if (m_midi.SendExclusive(&eox, 1)) ++sent;
      m_inMessage = false;
      m_cut = true;
    }
    if (stops >= 2 || (stops == 1 && !m_inMessage)) {
      m_result = Result::Stopped;
      return false;
    }
    m_stopping = stops == 1;
    return true;
  }

  CMidi& m_midi;
  const Hooks& m_hooks;
  bool m_inMessage = false;
  bool m_stopping = false;
  bool m_cut = false;  // a message was ended early with an F7
  Result m_result = Result::Sent;
};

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
    return FileError(status, midi_msg::kFileOpenError, err, path, cause);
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
    status.Set(midi_msg::kFileNoMemory);
    return LoadResult::Failed;
  }
  if (r != LoadResult::Loaded) return r;
  if (out.bytes.empty()) {
    status.Set(midi_msg::kFileEmpty);
    return LoadResult::Failed;
  }
  if (options.requireF0 && out.bytes[0] != kSox) {
    status.Set(midi_msg::kFileNotF0);
    return LoadResult::Failed;
  }
  return LoadResult::Loaded;
}

Result Send(CMidi& midi, const std::vector<BYTE>& bytes, const Hooks& hooks, std::uint64_t* sent) {
  midi.m_status.Reset();
  Sender sender(midi, hooks);
  const Result r = sender.Run(bytes.data(), bytes.size());
  if (sent) *sent = sender.sent;
  return r;
}

Result Send(CMidi& midi, const std::string& path, const Hooks& hooks) {
  Loaded file;
  if (Load(path, file, midi.m_status) != LoadResult::Loaded) return Result::Failed;
  const Result r = Send(midi, file.bytes, hooks);
  if (r == Result::Sent && file.ChangedSince()) {
    midi.m_status.Set(midi_msg::kFileChangedDuringSend);
    return Result::Failed;
  }
  return r;
}

}  // namespace vmx::dump
