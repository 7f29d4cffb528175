// Where bulkreq.ini is looked for (the folders are platform/Folders.h).
#pragma once

#include <string>

#include "platform/Folders.h"

namespace vmx {

inline constexpr const char* kRequestFileName = "bulkreq.ini";

struct RequestFilePlaces {
  std::string startDir;   // the directory current when the program started
  std::string configDir;  // the user's own
  std::string dataDir;    // the program's sample
};

// startDir with the user's configuration and the program's data folder.
RequestFilePlaces DefaultRequestFilePlaces(const std::string& startDir);

// bulkreq.ini, whatever the case of its name, as a path that names it on disk:
// in the current directory, along "PATH", then (ordinary files only, no
// sub-directories) in startDir, configDir and dataDir, skipping empty ones.
// Empty when none of these places has it.
std::string FindRequestFile(const RequestFilePlaces& places);

}  // namespace vmx
