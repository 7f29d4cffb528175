// Switches that make a built-in device misbehave on purpose, so tests of any
// layer can show how the program meets a device that is held, refuses a call,
// answers too early, or goes away. Faults hold until ClearFaults.
#pragma once

#include "platform/midi/MmSystem.h"

namespace vmx::midi::builtin {

enum class Device { Loopback, VirtualSynth };

// A call that works `after` times and then is refused with `result` every
// time; after = -1: never refused. Counting starts at SetFaults.
struct Refusal {
  int after = -1;
  MMRESULT result = MMSYSERR_ERROR;
};

// Set the fields one by one (Faults f; f.refuseOpenOut = true;): designated
// initialisers of it draw -Wmissing-field-initializers from g++ 12.
struct Faults {
  bool refuseOpenOut = false;  // held by another program: midiOutOpen gives MMSYSERR_ALLOCATED
  bool refuseOpenIn = false;   // the same for midiInOpen
  bool failCapsOut = false;    // midiOutGetDevCaps gives MMSYSERR_ERROR
  bool failCapsIn = false;     // midiInGetDevCaps gives MMSYSERR_ERROR
  Refusal outPrepare;          // midiOutPrepareHeader
  Refusal longMsg;             // midiOutLongMsg
  Refusal shortMsg;            // midiOutShortMsg
  Refusal inPrepare;           // midiInPrepareHeader
  Refusal addBuffer;           // midiInAddBuffer
  Refusal start;               // midiInStart
  // This many times, midiInStart hands the oldest queued header back at once,
  // holding kStaleMessage (as if a message had been waiting in the port).
  int completeProbes = 0;
  // The device goes away once its output has taken this many bytes (-1: never;
  // 0: at the first byte): the transfer's header completes with MHDR_FAILED,
  // calls on its open handles return MIDIERR_DISCONNECTED, and opening it
  // fails with MMSYSERR_NODRIVER until ClearFaults.
  long long vanishAfterBytes = -1;
};

// What a completed probe holds.
inline constexpr BYTE kStaleMessage[] = {0xF0, 0x7D, 0x7F, 0xF7};

void SetFaults(Device device, const Faults& faults);
void ClearFaults();  // every device back to normal (a vanished one is back too)
// The device goes away now, as vanishAfterBytes describes.
void Vanish(Device device);

class ScopedFaults {
 public:
  ScopedFaults(Device device, const Faults& faults) { SetFaults(device, faults); }
  ~ScopedFaults() { ClearFaults(); }
  ScopedFaults(const ScopedFaults&) = delete;
  ScopedFaults& operator=(const ScopedFaults&) = delete;
};

}  // namespace vmx::midi::builtin
