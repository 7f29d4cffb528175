// The port settings dialog's table.
#pragma once

#include "status/StatusRecord.h"

namespace port_msg {
inline constexpr MessageRecord kNoDevices{2, 0x3000, "このシステムには、WINDOWSが認識できるMIDIデバイスがありません",
                                          "No MIDI devices in this system."};
}  // namespace port_msg
