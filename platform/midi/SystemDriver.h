// The one backend for the system's own MIDI ports (ALSA sequencer or JACK).
#pragma once

#include <memory>
#include <vector>

#include "platform/midi/Driver.h"

namespace vmx::midi {

// Called once, at the first MIDI call of the process. Null when the system has
// no MIDI (or none was built in): its part of the device list is then empty.
// Must print nothing and start no server when the system is absent; each API
// it tried and could not reach is added to unreached.
std::unique_ptr<Driver> CreateSystemDriver(std::vector<UnreachedMidi>& unreached);

}  // namespace vmx::midi
