// The built-in Virtual Synth lives inside the process, so each terminal
// command would meet it with its factory voices again and a dump sent to it
// by one command would be gone for the next. Like an instrument on the desk,
// it keeps its voices between commands here: loaded from a file before a
// command opens ports, written back after it when they changed.
#pragma once

#include <string>
#include <vector>

#include "cli/Commands.h"
#include "platform/Types.h"

namespace vmx::cli {

// $XDG_STATE_HOME/velmorax/virtual-synth.syx (XDG_STATE_HOME defaulting to
// ~/.local/state); empty when there is no home. The file is the synth's 64
// voice dumps, a dump file that can be sent like any other.
std::string SynthMemoryPath();

class SynthMemory {
 public:
  explicit SynthMemory(const Io& io);  // the voices from the file, if there is one
  ~SynthMemory();                     // the voices to the file, when they changed (a failure is printed)
  SynthMemory(const SynthMemory&) = delete;
  SynthMemory& operator=(const SynthMemory&) = delete;

 private:
  const Io& m_io;
  std::string m_path;
  std::vector<BYTE> m_atStart;
};

}  // namespace vmx::cli
