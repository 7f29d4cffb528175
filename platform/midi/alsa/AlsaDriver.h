// The system's MIDI ports through the ALSA sequencer: one client of the
// program's own ("Velmorax"), one port of it for each open connection.
//
// Devices are the ports of the other clients that take subscriptions, by
// client and then port number (AlsaEvents.h names them). Opening subscribes,
// closing unsubscribes. Output goes through the shared output pump at the
// cable's pace as System-Exclusive events of at most 256 bytes; input is
// reassembled from the System-Exclusive events by the shared input assembler.
// A port or client that goes away ends its connections (MIDIERR_DISCONNECTED).
#pragma once

#include <memory>

#include "platform/midi/Driver.h"
#include "platform/midi/alsa/AlsaSeq.h"

namespace vmx::midi {

// Null when the sequencer cannot be opened (no /dev/snd/seq); prints nothing.
// error, when given, gets the errno of the failed open.
std::unique_ptr<Driver> OpenAlsaDriver(int* error = nullptr);

// The driver over any sequencer (the tests' scripted one). Null when seq is
// null or our client cannot watch the system's announcements.
std::unique_ptr<Driver> MakeAlsaDriver(std::unique_ptr<Seq> seq);

}  // namespace vmx::midi
