// The built-in devices, present on every machine: "Velmorax Loopback" (what
// its output is sent arrives at its input) and "Velmorax Virtual Synth"
// (VirtualSynth.h). Each is one output and one input, open by one handle at
// a time, paced like a cable (VELMORAX_MIDI_RATE). Faults: BuiltinFaults.h.
#pragma once

#include <memory>

#include "platform/midi/Driver.h"

namespace vmx::midi {

inline constexpr const char* kLoopbackName = "Velmorax Loopback";
inline constexpr const char* kVirtualSynthName = "Velmorax Virtual Synth";

// Lists the loopback first, then the Virtual Synth, for output and input alike.
std::unique_ptr<Driver> CreateBuiltinDriver();

}  // namespace vmx::midi
