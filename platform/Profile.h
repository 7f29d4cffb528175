// The private profile file: integer settings in named sections of a small
// text file, read with a default and written as decimal text.
#pragma once

#include <string>

#include "platform/Types.h"

namespace vmx {

// $VELMORAX_INI when set, else $XDG_CONFIG_HOME/velmorax/velmorax.ini
// (XDG_CONFIG_HOME defaulting to ~/.config).
std::string SettingsFilePath();

}  // namespace vmx

// The value of key in section, or def when the file, the section or the key is
// missing, unreadable, or holds anything but a whole decimal number in int range.
// Section and key names match without regard to ASCII case.
int GetPrivateProfileInt(const char* section, const char* key, int def, const char* file);

// Sets key in section to value, creating the file, its folder, the section and
// the key as needed and keeping every other line. The file is replaced whole
// (written beside it, then renamed), so a failed write leaves the old one.
// FALSE when it could not be written.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);
