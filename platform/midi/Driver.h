// What one MIDI backend offers the functions of MmSystem.h. A backend lists
// its ports and opens connections; the device numbers are assigned above it
// (the system's backend first, then the built-in devices).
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
  // Queues the block; returns at once. The driver sets MHDR_DONE once the
  // block's last byte has been handed on at the configured pace.
  virtual MMRESULT SendLong(MIDIHDR* header) = 0;
  // Sends one channel message (1 to 3 bytes, by its status byte).
  virtual MMRESULT SendShort(DWORD message) = 0;
};

class InputConnection {
 public:
  virtual ~InputConnection() = default;
  virtual MMRESULT AddBuffer(MIDIHDR* header) = 0;
  virtual MMRESULT Start() = 0;
  virtual MMRESULT Stop() = 0;
  // Hands back every queued header (MHDR_DONE), a partly filled one with its count.
  virtual MMRESULT Reset() = 0;
  virtual std::uint64_t LostBytes() const = 0;
};

class Driver {
 public:
  virtual ~Driver() = default;
  // Port names in a stable order; an index into these is what Open* takes.
  virtual std::vector<std::string> OutputNames() = 0;
  virtual std::vector<std::string> InputNames() = 0;
  virtual MMRESULT OpenOutput(std::size_t index, std::unique_ptr<OutputConnection>& out) = 0;
  virtual MMRESULT OpenInput(std::size_t index, std::unique_ptr<InputConnection>& out) = 0;
};

}  // namespace vmx::midi
