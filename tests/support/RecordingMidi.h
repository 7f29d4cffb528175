// A MIDI backend for tests in place of the system's: output 0 ("Recorder")
// keeps what the program sends, input 0 ("Feeder") takes bytes from the test;
// the built-in devices follow as usual (output/input 1 = loopback). Headers
// are completed the way a real driver completes them, so the program's waits
// and buffer handling are the real ones.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace vmx::midi {
class InputAssembler;
}

namespace vmx::test {

using Bytes = std::vector<BYTE>;

// Device numbers with the recorder installed.
constexpr WORD kRecorder = 0;
constexpr WORD kLoopback = 1;

// "90 3C 54": bytes the way a test spells them.
std::string Hex(const Bytes& bytes);
// The bytes of a packed channel or system message (1 to 3, by its status byte;
// none for a value that starts with no status byte).
Bytes ShortBytes(DWORD message);

class RecordingMidi {
 public:
  // Installs a fresh recorder as the system's backend (closing every open handle).
  RecordingMidi();

  // One entry per long message block, as handed over.
  std::vector<Bytes> Longs() const;
  // The packed values handed to midiOutShortMsg, and the same decoded.
  std::vector<DWORD> Shorts() const;
  std::vector<std::string> ShortMessages() const;  // {"90 3C 54", "80 3C 00"}
  void Clear();
  // Runs after each long message block is kept and completed, on the thread
  // that handed it over, with how many there are now: for a test that acts
  // part-way through a send.
  void AfterEachLong(std::function<void(std::size_t count)> f);

  // Bytes arriving at input 0, delivered before this returns; false when the
  // input is not open.
  bool Feed(const Bytes& bytes);
  // Input 0 while it is open (else null), for what else a port does: a
  // disconnect, lost bytes, an overrun.
  midi::InputAssembler* Input() const;
  // Xruns the system reports for input 0 from now on (as a JACK server would).
  void AddXruns(std::uint64_t n);

  struct State;

 private:
  std::shared_ptr<State> m_s;
};

}  // namespace vmx::test
