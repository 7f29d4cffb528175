// The running program instance's number, the current directory and the one
// it started in.
#pragma once

#include <string>

namespace vmx {

// The process id modulo 1,000,000: six decimal digits at most, as a temporary
// name needs them.
unsigned TaskNumber();

// Tests: the number TaskNumber reports instead of the real one (negative: the real one).
extern long g_taskNumberOverride;

// The current directory as an absolute path; false (errno set) when it cannot
// be read, for instance after it was removed.
bool CurrentDirectory(std::string& dir);

// The directory current when the program started (one of the places of
// bulkreq.ini), for the windows and the terminal commands alike: recorded by
// RecordStartDirectory, empty when it could not be read.
void RecordStartDirectory();
const std::string& StartDirectory();

}  // namespace vmx
