// What the process needs of its surroundings before anything else runs.
#pragma once

namespace vmx {

// Puts /dev/null on each of descriptors 0-2 that is closed. Otherwise the
// next file a library opens (libjack's database, a lock) gets that number,
// and what the program prints to standard output lands in it. Standard input
// is opened write-only and the two outputs read-only, so the streams still
// fail as closed ones would (EBADF) and the failure can be told.
void FillClosedStandardDescriptors();

// A write past the file-size limit (ulimit -f) fails with EFBIG like one to a
// full disk, instead of SIGXFSZ killing the process with nothing said.
void IgnoreFileSizeSignal();

}  // namespace vmx
