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

// Every output's (or input's) name in device order; "" for a device whose
// name cannot be read. Leaves the device object's status reset.
std::vector<std::string> ListedPortNames(CMidi& midi, bool output);

}  // namespace vmx::midi
