#include "request/RequestFileLocation.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "files/FileSearch.h"

#ifndef VMX_DATA_FROM_BINDIR
#error "request/CMakeLists.txt defines where the data folder lies from the executable"
#endif

namespace vmx {

std::string UserConfigDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/velmorax";
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::string(home) + "/.config/velmorax";
  return {};
}

std::string ProgramDataDirectory() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return (exe.parent_path() / VMX_DATA_FROM_BINDIR).lexically_normal().string();
}

RequestFilePlaces DefaultRequestFilePlaces(const std::string& startDir) {
  return {startDir, UserConfigDirectory(), ProgramDataDirectory()};
}

std::string FindRequestFile(const RequestFilePlaces& places) {
  CFileSearch search;
  search.Start(kRequestFileName, nullptr, 0, FALSE);  // without a current directory, "PATH" still counts
  if (const char* found = search.SearchPath()) return found;
  for (const std::string* dir : {&places.startDir, &places.configDir, &places.dataDir}) {
    if (dir->empty()) continue;
    if (std::string found = CFileSearch::RegularFileIn(*dir, kRequestFileName); !found.empty()) return found;
  }
  return {};
}

}  // namespace vmx
