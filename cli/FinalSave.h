// Where a recording is kept while it arrives, and how it reaches the user's
// name: as the STOP command saves (temporary file, copy, removal), except
// that the copy is made under a second temporary name beside the target and
// renamed into place, so the target is never seen half-written and an
// existing one is replaced only when asked.
#pragma once

#include <functional>
#include <string>

#include "cli/Commands.h"

namespace vmx::cli {

// Refuses a target that is a directory, or one that exists without force;
// the reason is printed. dir receives the directory the target goes in.
bool CheckTarget(const std::string& target, bool force, const Io& io, std::string& dir);

// The receive file: a name made as the windows make it ("bk" and six
// characters), in dir, created here empty and exclusively, so reception never
// truncates a file that was there. False when the failure is printed.
bool CreateReceiveFile(const std::string& dir, std::string& path, const Io& io);

enum class SaveOutcome {
  Saved,      // target holds the recording; the receive file is gone
  Failed,     // printed; the receive file stays (its name printed), target untouched
  TempLeft,   // target saved, but the receive file could not be removed (printed)
  Abandoned,  // abandon() said so before the target was touched; both temporary files removed
};

// abandon is asked between the steps (a second Ctrl-C).
SaveOutcome SaveRecording(const std::string& receiveFile, const std::string& target, bool force,
                          const std::function<bool()>& abandon, const Io& io);

// Removes a temporary file we made; false (nothing printed) when it failed.
bool RemoveQuietly(const std::string& path);

}  // namespace vmx::cli
