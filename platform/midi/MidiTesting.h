// Hooks for tests: start the MIDI functions afresh, or put a backend of the
// test's own where the system's would be.
#pragma once

#include <memory>

#include "platform/midi/Driver.h"

namespace vmx::midi {

// Closes every open handle and forgets the choice of backends: the next MIDI
// call chooses again (CreateSystemDriver, VELMORAX_BUILTIN_MIDI).
void ResetMidiSystem();
// Closes every open handle and uses d (may be null: no system ports) as the
// system backend, with the built-in devices after it as usual.
void InstallSystemDriver(std::unique_ptr<Driver> d);

}  // namespace vmx::midi
