// Which device a port choice kept in the settings stands for now. Device
// numbers are positions in a list that changes when a port comes or goes, so
// the chosen port's name is kept beside its number and followed: the window
// program's start and the terminal commands' defaults both go through here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

class CMidi;

namespace vmx::midi {

// A number no device has: opening it fails as for any number out of range,
// with the device object's usual text.
constexpr WORD kUnlistedDevice = 0xFFFF;

// The device a stored number and name stand for among the names listed now
// (position = device number). No number chosen (999): none. With a name: the
// stored number while it still carries that name, else the first device that
// does, else kUnlistedDevice; the number alone never opens another port.
// Without a name (an older file, or one written by hand): the number.
WORD StoredPortDevice(WORD number, std::string_view name, const std::vector<std::string>& listed);

// The stored port's name from the settings file: OutName (InName) as it
// stands, as files have always held it, else the escaped form of
// OutNameEscaped (InNameEscaped) read back; "" when neither is there.
std::string ReadStoredPortName(bool output, const std::string& file);
// Stores name beside the number: plainly under OutName (InName) when a line
// of the file can hold it, else escaped under OutNameEscaped
// (InNameEscaped), a backslash written \\ and a line break \n or \r, so the
// file stays one key per line for any INI reader. The other key is removed;
// an empty name removes both. FALSE (errno) when the file could not be written.
BOOL WriteStoredPortName(bool output, const std::string& name, const std::string& file);

// The escaped form and its reading, exposed for tests.
std::string EscapePortName(std::string_view name);
std::string UnescapePortName(std::string_view text);

// Every output's (or input's) name in device order; "" for a device whose
// name cannot be read. Leaves the device object's status reset.
std::vector<std::string> ListedPortNames(CMidi& midi, bool output);

}  // namespace vmx::midi
