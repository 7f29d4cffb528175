// Ports for the terminal: listed in the port dialog's numbering, chosen by
// number or name, defaulting to the settings file's "Out" and "In".
#pragma once

#include <optional>
#include <string>

#include "cli/Commands.h"
#include "platform/Types.h"

class CMidi;

namespace vmx::cli {

// The device number for a port given as a number or as its name (exactly as
// `ports` prints it), or the settings file's key when none is given; MIDI_DEVICE_NONE
// when nothing is set. False when a name matches no device (printed).
bool ResolvePort(const std::optional<std::string>& given, bool output, CMidi& midi, const Io& io, WORD& device);

}  // namespace vmx::cli
