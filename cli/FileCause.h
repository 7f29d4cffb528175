// The terminal's word for why a file could not be opened: the true cause
// where the file-error texts of the windows would mislead (a folder told as
// "access denied", a device as a bad path, a missing folder on the way as a
// missing file).
#pragma once

#include <string>

#include "cli/Texts.h"

namespace vmx::cli {

// err: the errno of the failure; EISDIR for a folder, ENODEV (or ENXIO) for
// something that is not a regular file. path is looked at again only to find
// which folder on the way is missing or no folder.
std::string FileCause(const std::string& path, int err, Language language);

}  // namespace vmx::cli
