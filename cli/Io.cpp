#include <cerrno>
#include <cstdio>

#include "cli/Commands.h"
#include "status/StatusCatalogue.h"
#include "framework/core/File.h"

namespace vmx::cli {

void Io::Error(const std::string& text) const {
  std::fprintf(err, "velmorax: %s\n", text.c_str());
  std::fflush(err);
}

void Io::Error(const StatusRecord& status) const { Error(StatusText(status, language)); }

void Io::Error(const MessageRecord& row, std::initializer_list<std::string_view> values) const {
  Error(Format(row, language, values));
}

int Io::FlushOut() const {
  if (std::fflush(out) == 0 && !std::ferror(out)) return kExitOk;
  Error(RowText(file_error_msg::ForCause(CFileException::CauseFromErrno(errno)), language));
  return kExitFailure;
}

}  // namespace vmx::cli
