// A MIDI backend for tests in place of the system's, listing ports by the
// names a test gives: a port can be held by another program, have a name that
// cannot be read, and the list can change while the program runs, as when a
// device is plugged in or unplugged. Opened ports take what they are sent and
// complete it at once; the built-in devices follow the listed ports.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vmx::test {

struct ListedPort {
  std::string name;
  bool held = false;        // opening it fails with MMSYSERR_ALLOCATED
  bool unreadable = false;  // its capabilities cannot be read
};
using ListedPorts = std::vector<ListedPort>;

class ListedMidi {
 public:
  // Installs the backend (closing every open handle). Without the built-in
  // devices the listed ports are all the system has.
  ListedMidi(ListedPorts outs, ListedPorts ins, bool builtins = true);
  // Back to a system without ports of its own, the built-in devices on.
  ~ListedMidi();
  ListedMidi(const ListedMidi&) = delete;
  ListedMidi& operator=(const ListedMidi&) = delete;

  // Ports come or go; open handles stay as they are.
  void SetPorts(ListedPorts outs, ListedPorts ins);

  struct State;

 private:
  std::shared_ptr<State> m_s;
};

}  // namespace vmx::test
