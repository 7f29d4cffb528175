// Used when the program is built without system MIDI.
#include "platform/midi/SystemDriver.h"

namespace vmx::midi {

std::unique_ptr<Driver> CreateSystemDriver(std::vector<UnreachedMidi>&) { return nullptr; }

}  // namespace vmx::midi
