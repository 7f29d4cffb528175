// The private profile file: integer settings in named sections of a small
// text file, read with a default and written as decimal text.
#pragma once

#include <cstddef>
#include <string>

#include "platform/Types.h"

namespace vmx {

// $VELMORAX_INI when set, else velmorax.ini in the user's folder
// (UserConfigDirectory); empty when there is no user folder: the settings
// are then neither read nor written.
std::string SettingsFilePath();

// A settings file is a few lines; a larger one is refused (EFBIG), not read.
constexpr std::size_t kMaxProfileBytes = 1 << 20;

// 0 when the settings file at path can be read or is missing, else why not
// (errno; EFBIG when it is over kMaxProfileBytes). Such a file is read as
// empty and never written over.
int SettingsReadError(const std::string& path);

}  // namespace vmx

// The value of key in section, or def when the file, the section or the key is
// missing, unreadable, or holds anything but a whole decimal number in int range.
// Section and key names match without regard to ASCII case.
int GetPrivateProfileInt(const char* section, const char* key, int def, const char* file);

// The text of key in section with the blanks around it removed, and then one
// pair of double quotes around it, so that a value written with blanks at its
// ends reads back as it was; def when the file, the section or the key is missing.
std::string GetPrivateProfileString(const char* section, const char* key, const char* def, const char* file);

// Sets key in section to value, creating the file, its folder, the section and
// the key as needed and keeping every other line; a null value removes the key.
// A value with blanks or a double quote at either end is written in double
// quotes. The file is replaced whole (written beside it, then renamed), so a
// failed write leaves the old one. FALSE when it could not be written or an
// existing file could not be read first (its errno, EFBIG when too large), and
// (errno EINVAL) for a key or value holding a line break, which would add
// lines of its own to the file.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);
