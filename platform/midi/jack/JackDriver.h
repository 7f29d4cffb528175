// The system's MIDI ports through JACK: one client of the program's own on the
// server that JACK_DEFAULT_SERVER names (the default one otherwise).
//
// Devices are the MIDI ports of the other clients, named as JACK names them
// ("client:port", shortened as SystemDriverNames.h says), in the order of
// client and then port name. Opening registers a port of ours and connects it;
// closing disconnects it.
//
// Output goes through the shared output pump at the cable's pace into a
// lock-free ring; the process callback cuts it into events (JackFramer.h).
// Input events go from the process callback through a ring to a thread that
// feeds the shared input assembler; what a full ring cannot take is counted
// as lost. The process callback only moves bytes: no allocation, no lock.
#pragma once

#include <memory>

#include "platform/midi/Driver.h"

namespace vmx::midi {

// Null when no JACK server runs, when it did not answer within its bound
// (ServerWait.h), or when the client cannot be made; error, when given, is
// then ECONNREFUSED, ETIMEDOUT or EIO. Never starts a server, prints nothing
// (a wait is told through the server-wait observer).
std::unique_ptr<Driver> OpenJackDriver(int* error = nullptr);

}  // namespace vmx::midi
