// velmorax hexdump: every line of a file as the hex viewer shows it, without
// the CR.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

#include "status/StatusCatalogue.h"
#include "cli/Commands.h"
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

  CFile file;
  CFileException error;
  if (!file.Open(path, CFile::modeRead | CFile::typeBinary, &error)) return fileError(error.m_cause);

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
