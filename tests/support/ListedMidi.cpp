/*
 * Replaces the system's MIDI driver with one that answers from two port lists in a shared state.
 * SetPorts writes the lists and the installed driver reads them afresh on each query, so a change
 * shows at the next call. The state's mutex covers both sides. Connections, once opened, hold no
 * reference to the lists and so do not notice when their port goes.
 */
#include "tests/support/ListedMidi.h"

#include <cstdlib>
#include <mutex>

#include "platform/midi/Driver.h"
#include "platform/midi/InputAssembler.h"
#include "platform/midi/MidiTesting.h"

namespace vmx::test {

// Owned jointly by ListedMidi and the driver, so the lists last as long as either of them needs
// them.
struct ListedMidi::State {
  std::mutex mutex;
  ListedPorts outs, ins;
};

namespace {

class Output : public midi::OutputConnection {
 public:
  MMRESULT SendLong(MIDIHDR* h) override {
    midi::CompleteHeader(h);
    return MMSYSERR_NOERROR;
  }
  MMRESULT SendShort(DWORD) override { return MMSYSERR_NOERROR; }
};

class Listed : public midi::Driver {
 public:
  explicit Listed(std::shared_ptr<ListedMidi::State> s) : m_s(std::move(s)) {}
  std::vector<std::string> OutputNames() override { return Names(true); }
  std::vector<std::string> InputNames() override { return Names(false); }
  MMRESULT OutputCaps(std::size_t index, std::string& name) override { return Caps(true, index, name); }
  MMRESULT InputCaps(std::size_t index, std::string& name) override { return Caps(false, index, name); }
  MMRESULT OpenOutput(std::size_t index, std::unique_ptr<midi::OutputConnection>& out) override {
    // MMSYSERR_NOERROR is zero, so only a refusal returns here, leaving out untouched.
    if (MMRESULT r = Refusal(true, index)) return r;
    out = std::make_unique<Output>();
    return MMSYSERR_NOERROR;
  }
  MMRESULT OpenInput(std::size_t index, std::unique_ptr<midi::InputConnection>& in) override {
    if (MMRESULT r = Refusal(false, index)) return r;
    in = std::make_unique<midi::InputAssembler>();
    return MMSYSERR_NOERROR;
  }

 private:
  // Call with the mutex held: the reference points into the shared lists, which SetPorts may
  // replace.
  const ListedPorts& Ports(bool output) const { return output ? m_s->outs : m_s->ins; }
  std::vector<std::string> Names(bool output) {
    std::lock_guard lock(m_s->mutex);
    std::vector<std::string> names;
    for (const ListedPort& p : Ports(output)) names.push_back(p.name);
    return names;
  }
  MMRESULT Caps(bool output, std::size_t index, std::string& name) {
    std::lock_guard lock(m_s->mutex);
    // The list may have shrunk since the caller counted its ports, so the index is checked under
    // the same lock that reads the entry.
    if (index >= Ports(output).size()) return MMSYSERR_BADDEVICEID;
    // Only this query fails for an unreadable port; it is still listed by name and can still be
    // opened.
    if (Ports(output)[index].unreadable) return MMSYSERR_ERROR;
    name = Ports(output)[index].name;
    return MMSYSERR_NOERROR;
  }
  MMRESULT Refusal(bool output, std::size_t index) {
    std::lock_guard lock(m_s->mutex);
    if (index >= Ports(output).size()) return MMSYSERR_BADDEVICEID;
    return Ports(output)[index].held ? MMSYSERR_ALLOCATED : MMSYSERR_NOERROR;
  }

  std::shared_ptr<ListedMidi::State> m_s;
};

}  // namespace

ListedMidi::ListedMidi(ListedPorts outs, ListedPorts ins, bool builtins) : m_s(std::make_shared<State>()) {
  // The lists are filled before the driver is installed, so its first query already finds them.
  SetPorts(std::move(outs), std::move(ins));
  if (!builtins) ::setenv("VELMORAX_BUILTIN_MIDI", "0", 1);
  midi::InstallSystemDriver(std::make_unique<Listed>(m_s));
}

ListedMidi::~ListedMidi() {
  ::unsetenv("VELMORAX_BUILTIN_MIDI");
  midi::InstallSystemDriver(nullptr);
}

void ListedMidi::SetPorts(ListedPorts outs, ListedPorts ins) {
  std::lock_guard lock(m_s->mutex);
  m_s->outs = std::move(outs);
  m_s->ins = std::move(ins);
}

}  // namespace vmx::test
