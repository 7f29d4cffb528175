// The running program instance's number and the current directory.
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

}  // namespace vmx
