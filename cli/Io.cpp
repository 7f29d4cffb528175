/*
 * Prints the program's error lines and reports whether its output was really written. The Error
 * overloads for records and rows only build the text; the string one escapes control characters,
 * adds the prefix and flushes.
 */
#include <cerrno>
#include <cstdio>

#include "cli/CliCatalogue.h"
#include "cli/Commands.h"
#include "status/StatusCatalogue.h"
#include "framework/core/File.h"
#include "platform/Text.h"

namespace vmx::cli {

void Io::Error(const std::string& text) const {
  // Names from outside (ports, files, request definitions) ride in most lines.
  std::fprintf(err, "velmorax: %s\n", vmx::EscapeControls(text).c_str());
  std::fflush(err);
}

void Io::Error(const StatusRecord& status) const { Error(StatusText(status, language)); }

void Io::Error(const MessageRecord& row, std::initializer_list<std::string_view> values) const {
  Error(Format(row, language, values));
}

// To be called after the last write. ferror also catches a write that failed earlier, even when
// this flush succeeds.
int Io::FlushOut() const {
  if (std::fflush(out) == 0 && !std::ferror(out)) return kExitOk;
  // Kept at once, because the calls that print the error may change errno.
  const int err = errno;
  if (err == EBADF) Error(cli_msg::kStdoutClosed);
  else Error(cli_msg::kStdoutFailed, {RowText(file_error_msg::ForCause(CFileException::CauseFromErrno(err)), language)});
  return kExitFailure;
}

}  // namespace vmx::cli
