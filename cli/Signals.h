// Ctrl-C (SIGINT), SIGTERM and SIGHUP counted, not acted on: the handler
// only bumps a counter, and the command looks at it between its steps.
#pragma once

#include <csignal>

namespace vmx::cli {

class InterruptCounter {
 public:
  // Installs the handlers and blocks the signals in the calling thread, so
  // that threads the MIDI drivers start from it never take them.
  InterruptCounter();
  // Restores the previous handlers and signal mask.
  ~InterruptCounter();
  InterruptCounter(const InterruptCounter&) = delete;
  InterruptCounter& operator=(const InterruptCounter&) = delete;

  // Lets the calling thread take the signals (once the ports are open);
  // one that came while they were blocked is counted now.
  void Arm();
  int Count() const;
  // The calling thread's mask with the signals let through: for ppoll and
  // the like, so that a wait before Arm can still be interrupted.
  const sigset_t* WaitMask() const;
  // The signal of the first interrupt (SIGINT, SIGTERM or SIGHUP), 0 before one.
  int FirstSignal() const;
};

}  // namespace vmx::cli
