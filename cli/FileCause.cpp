#include "cli/FileCause.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "cli/CliCatalogue.h"
#include "framework/core/File.h"
#include "status/StatusCatalogue.h"

namespace vmx::cli {

namespace {

// The folder on the way to path that stops it: missing (ENOENT) or no folder
// (ENOTDIR); empty when every folder on the way is there.
std::string BlockingFolder(const std::string& path, int& why) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) return {};
  struct stat st;
  if (::stat(parent.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    why = ENOTDIR;
    return parent.string();
  }
  if (errno == ENOENT) {
    why = ENOENT;
    return parent.string();
  }
  // Some folder above it is a file: name the first one.
  std::filesystem::path walked;
  for (const auto& part : parent) {
    walked /= part;
    if (::stat(walked.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      why = ENOTDIR;
      return walked.string();
    }
  }
  return {};
}

}  // namespace

std::string FileCause(const std::string& path, int err, Language language) {
  if (err == EISDIR) return RowText(cli_msg::kIsFolder, language);
  if (err == ENODEV || err == ENXIO) return RowText(cli_msg::kNotRegularFile, language);
  if (err == ENOENT || err == ENOTDIR) {
    int why = 0;
    const std::string folder = BlockingFolder(path, why);
    if (!folder.empty())
      return Format(why == ENOENT ? cli_msg::kNoFolder : cli_msg::kNotAFolder, language, {folder});
  }
  return RowText(file_error_msg::ForCause(CFileException::CauseFromErrno(err)), language);
}

}  // namespace vmx::cli
