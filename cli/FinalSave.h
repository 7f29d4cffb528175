// Where a recording is kept while it arrives, and how it reaches the user's
// name. The receive file is made beside the target and held open until the
// save, which renames it into place (synced first), so the target is never
// seen half-written, a dump needs its size on the disk once, and an existing
// target is replaced only when asked. A receive file whose name was deleted
// or taken over meanwhile is told; the bytes held are copied from the open
// file under a second temporary name and renamed into place the same way.
#pragma once

#include <functional>
#include <string>

#include "cli/Commands.h"
#include "files/Recording.h"

namespace vmx::cli {

// Refuses a target that is a directory, or one that exists without force,
// an empty name, one too long for its file system, a directory we cannot
// write in; the reason is printed. dir receives the directory the target goes in.
bool CheckTarget(const std::string& target, bool force, const Io& io, std::string& dir);

// The receive file: a name made as the windows make it ("bk" and six
// characters), in dir, created here empty and exclusively, so reception never
// truncates a file that was there. False when the failure is printed.
bool CreateReceiveFile(const std::string& dir, CRecording& recording, const Io& io);

enum class SaveOutcome {
  Saved,      // target holds the recording; the receive file is gone
  Failed,     // printed; the receive file stays, target untouched (the caller tells where it is)
  TempLeft,   // target saved, but not yet durably (printed)
  Abandoned,  // abandon() said so before the target was touched; the temporary files removed
};

// abandon is asked between the steps (a second Ctrl-C).
SaveOutcome SaveRecording(CRecording& recording, const std::string& target, bool force,
                          const std::function<bool()>& abandon, const Io& io);

// Removes a temporary file we made; false (nothing printed) when it failed.
bool RemoveQuietly(const std::string& path);

}  // namespace vmx::cli
