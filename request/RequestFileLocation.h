// Where bulkreq.ini is looked for, and the folders that rule names.
#pragma once

#include <string>

namespace vmx {

inline constexpr const char* kRequestFileName = "bulkreq.ini";

// $XDG_CONFIG_HOME/velmorax, or ~/.config/velmorax when that is unset or not
// absolute; empty when there is no home either.
std::string UserConfigDirectory();

// The data folder the program is shipped with: "../share/velmorax" from the
// folder of the running executable (bin/ when installed, app/ or any other
// folder one level below the build root when built). The relative part is set
// once, in request/CMakeLists.txt. Empty when the executable cannot be found.
std::string ProgramDataDirectory();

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
