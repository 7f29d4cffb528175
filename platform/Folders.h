// The folders the program finds and keeps its files in, each rule written
// once for the windows and the terminal commands.
#pragma once

#include <string>

namespace vmx {

// The user's folder for this program: $XDG_CONFIG_HOME/velmorax when that is
// an absolute path, else $HOME/.config/velmorax. A relative or empty
// XDG_CONFIG_HOME is ignored (the XDG base-directory rules); with no HOME
// either there is no user folder, and this is empty.
std::string UserConfigDirectory();

// The user's folder for what the program keeps between runs on its own (the
// Virtual Synth's voices, a recording whose folder went away):
// $XDG_STATE_HOME/velmorax when that is an absolute path, else
// $HOME/.local/state/velmorax; empty with neither.
std::string UserStateDirectory();

// The data folder the program is shipped with, "../share/velmorax" from the
// folder of the running executable (bin/ installed and in the build tree),
// "../../share/velmorax" from the window program's libexec/velmorax/; the
// layout is set once, in cmake/Vmx.cmake. Empty when the executable cannot
// be found.
std::string ProgramDataDirectory();
// The same for an executable at the absolute path exe.
std::string ProgramDataDirectoryFor(const std::string& exe);

// The running executable's path; empty when it cannot be read.
std::string ExecutablePath();

}  // namespace vmx
