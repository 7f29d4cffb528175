// The terminal front end of the one executable: `velmorax COMMAND ...`.
#pragma once

namespace vmx::cli {

// Whether the arguments ask for the terminal rather than the windows.
bool WantsTerminal(int argc, char** argv);

// Runs the command the arguments name and returns the exit code. Opens no
// window and needs no display.
int Run(int argc, char** argv);

}  // namespace vmx::cli
