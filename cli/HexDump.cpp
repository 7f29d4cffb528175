// velmorax hexdump: every line of a file as the hex viewer shows it, without
// the CR.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

#include "status/StatusCatalogue.h"
#include "cli/Commands.h"
#include "cli/FileCause.h"
#include "framework/core/File.h"
#include "hexview/HexScreen.h"

namespace vmx::cli {

namespace {

using hexview::kBytesPerLine;

// Large reads keep a big file quick; whole lines, so a block ends at a line's end.
constexpr UINT kBlockBytes = 1u << 20;
static_assert(kBlockBytes % kBytesPerLine == 0);

}  // namespace

int RunHexDump(const Options& options, const Io& io) {
  const std::string& path = options.operands.at(0);
  auto fileError = [&](int cause) {
    io.Error(path + ": " + RowText(file_error_msg::ForCause(cause), io.language));
    return kExitFailure;
  };
  auto refused = [&](int err) {
    io.Error(path + ": " + FileCause(path, err, io.language));
    return kExitFailure;
  };

  // "-" is standard input, as for send; a FIFO is read as it comes. A
  // device could be endless or change state when read: it is refused.
  CFile file;
  if (path == "-") {
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return refused(errno);
    file.Attach(fd, path);
  } else {
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary, &error)) return refused(error.m_lOsError);
    struct stat st;
    if (::fstat(file.Handle(), &st) != 0) return refused(errno);
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) return refused(ENODEV);
  }

  // A closed output becomes a failed write (EPIPE) instead of the signal that
  // would end the process; for the rest of the run, since what stays in the
  // output's buffer is written once more at exit.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::uint8_t> block(kBlockBytes);
  std::string text;
  text.reserve(hexview::LineCount(kBlockBytes) * (hexview::kFullLineChars - 1));
  std::uint64_t offset = 0;
  for (;;) {
    UINT n = 0;
    try {
      n = file.Read(block.data(), kBlockBytes);
    } catch (const CFileException& e) {
      // What was read so far is out; the cause follows it.
      std::fflush(io.out);
      return fileError(e.m_cause);
    }
    if (n == 0) break;
    text.clear();
    for (UINT i = 0; i < n; i += kBytesPerLine)
      hexview::AppendLine(text, offset + i, block.data() + i, std::min<UINT>(kBytesPerLine, n - i), "\n");
    offset += n;
    if (std::fwrite(text.data(), 1, text.size(), io.out) != text.size()) {
      // The reader has gone (`velmorax hexdump big.syx | head`): it wanted no more.
      if (errno == EPIPE) return kExitOk;
      break;
    }
  }
  if (std::fflush(io.out) != 0 && errno == EPIPE) return kExitOk;
  return io.FlushOut();
}

}  // namespace vmx::cli
