#include "request/RequestFileLocation.h"

#include "files/FileSearch.h"

namespace vmx {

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
