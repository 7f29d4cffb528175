// The terminal front end of the one executable: `velmorax COMMAND ...`.
#pragma once

#include <string>

namespace vmx::cli {

// Whether the arguments ask for the terminal rather than the windows.
bool WantsTerminal(int argc, char** argv);

// The file a desktop's "open with" hands over (velmorax FILE): the only
// argument, when it names no command, is no option and is a regular file;
// its absolute path. Empty otherwise.
std::string FileToOpen(int argc, char** argv);

// Runs the command the arguments name and returns the exit code. Opens no
// window and needs no display.
int Run(int argc, char** argv);

// Says on standard error why no window opens: the program was built without
// windows (program empty), or the window program could not be started
// (errno err). Returns the exit code: 2 and 1.
int NoWindows(const std::string& program, int err);

}  // namespace vmx::cli
