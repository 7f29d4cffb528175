// What one MIDI backend offers the functions of MmSystem.h. A backend lists
// its ports and opens connections; the device numbers are assigned above it
// (the system's backend first, then the built-in devices).
//
// A backend normally writes only two small pieces and reuses the rest:
// - output: an OutputSink (OutputPump.h) that hands bytes to its port; wrap
//   it in an OutputPump, which is the OutputConnection (queueing, pieces,
//   pacing, MHDR_DONE, failure handling);
// - input: a class derived from InputAssembler (InputAssembler.h), which is
//   the InputConnection; the backend's thread calls Receive() with the bytes
//   of its port and CountLost() for what its system dropped. The derived
//   destructor must stop that thread before the assembler goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/MmSystem.h"

namespace vmx::midi {

class OutputConnection {
 public:
  virtual ~OutputConnection() = default;
  // Called by midiOutPrepareHeader after its own checks; a refusal is returned as is.
  virtual MMRESULT Prepare(MIDIHDR* /*header*/) { return MMSYSERR_NOERROR; }
  // Queues the block (dwFlags already has MHDR_INQUEUE, MHDR_DONE clear);
  // returns at once. The header is completed with CompleteHeader().
  virtual MMRESULT SendLong(MIDIHDR* header) = 0;
  // Queues one channel message (1 to 3 bytes, by its status byte), in order
  // with the long messages.
  virtual MMRESULT SendShort(DWORD message) = 0;
  // Xruns the system reported since the port was opened (JACK: its server
  // may have dropped events of a late client without saying which).
  virtual std::uint64_t Xruns() const { return 0; }
};

class InputConnection {
 public:
  virtual ~InputConnection() = default;
  // Called by midiInPrepareHeader after its own checks.
  virtual MMRESULT Prepare(MIDIHDR* /*header*/) { return MMSYSERR_NOERROR; }
  // Queues a prepared header (dwFlags already has MHDR_INQUEUE, MHDR_DONE clear).
  virtual MMRESULT AddBuffer(MIDIHDR* header) = 0;
  virtual MMRESULT Start() = 0;
  // Ends recording; a partly filled header is handed back, empty ones stay queued.
  virtual MMRESULT Stop() = 0;
  // Stops and hands back every queued header (MHDR_DONE), a partly filled one with its count.
  virtual MMRESULT Reset() = 0;
  // Bytes known to be lost since the port was opened.
  virtual std::uint64_t LostBytes() const = 0;
  // Overruns the system reported without saying how many bytes they cost.
  virtual std::uint64_t Overruns() const { return 0; }
  // As OutputConnection::Xruns.
  virtual std::uint64_t Xruns() const { return 0; }
  // As midiInGetPartials.
  virtual MidiPartials Partials() const { return {}; }
  // As midiInTakeWaiting.
  virtual MidiWaiting TakeWaiting(std::vector<BYTE>& /*bytes*/, std::vector<DWORD>& /*sizes*/, std::size_t /*most*/,
                                  DWORD /*blockSize*/) {
    return {};
  }
};

class Driver {
 public:
  virtual ~Driver() = default;
  // Port names in a stable order; an index into these is what Open* takes.
  // Called for every device count, capability query and open, so a port that
  // comes or goes shows at the next call (cache if listing is costly).
  virtual std::vector<std::string> OutputNames() = 0;
  virtual std::vector<std::string> InputNames() = 0;
  // The product name for the capabilities record; the default takes it from
  // the list. A non-zero result makes midi*GetDevCaps fail with it.
  virtual MMRESULT OutputCaps(std::size_t index, std::string& name);
  virtual MMRESULT InputCaps(std::size_t index, std::string& name);
  // Every name the system knows each port by (its full name, an address),
  // in the order of the lists above; the default is the listed name alone.
  virtual std::vector<std::vector<std::string>> OutputAliases();
  virtual std::vector<std::vector<std::string>> InputAliases();
  // A refusal because another program holds the port is MMSYSERR_ALLOCATED.
  virtual MMRESULT OpenOutput(std::size_t index, std::unique_ptr<OutputConnection>& out) = 0;
  virtual MMRESULT OpenInput(std::size_t index, std::unique_ptr<InputConnection>& out) = 0;
};

// Marks a header the driver is finished with: clears MHDR_INQUEUE, sets
// MHDR_DONE (plus extraFlags, e.g. MHDR_FAILED) with release order, and wakes
// midiWaitHeaderDone.
// The header is the program's again after this: never touch it afterwards.
void CompleteHeader(MIDIHDR* header, DWORD extraFlags = 0);

}  // namespace vmx::midi
