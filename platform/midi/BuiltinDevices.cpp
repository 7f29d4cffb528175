/*
 * Implements two in-process MIDI devices behind the Driver interface: one echoes its output to its
 * own input, the other feeds its output to the virtual synth and returns the answers. Opening a
 * port gives a connection tied to a global DeviceState, which is kept between opens and holds the
 * injected faults, their counters and the link from output to input. Sent bytes pass through the
 * output's pump into DeviceSink, then go straight to the input or through a second pump that paces
 * the answers. Calls that can be made to fail consult the fault switches before the real work.
 */
#include "platform/midi/BuiltinDevices.h"

#include <mutex>

#include "platform/midi/BuiltinFaults.h"
#include "platform/midi/InputAssembler.h"
#include "platform/midi/OutputPump.h"
#include "platform/midi/VirtualSynth.h"

namespace vmx::midi {

namespace {

using builtin::Faults;
using builtin::Refusal;

// Pieces of 32 bytes: 10 ms apiece at the cable's rate, so the input sees
// bytes arrive about when a cable would deliver them.
constexpr std::size_t kPiece = 32;

class BuiltinInput;

// One built-in device: its faults and what of it is open. Everything under mutex.
struct DeviceState {
  // Where both are held, this is locked before the assembler's own mutex, as when Write calls
  // Receive or Start calls QueuedHeaders; the reverse order could deadlock.
  std::mutex mutex;
  Faults faults;
  int prepareOut = 0, longMsg = 0, shortMsg = 0, prepareIn = 0, addBuffer = 0, start = 0;
  long long taken = 0;  // bytes its output has taken since the faults were set
  bool vanished = false;
  bool outOpen = false;
  // Not owned. The input's destructor clears it under mutex, so whoever holds the lock and finds
  // it non-null may call it.
  BuiltinInput* input = nullptr;

  // Counts one call; the refusal's result once it has worked `after` times.
  static MMRESULT Check(const Refusal& r, int& calls) {
    // With after = 2 the counter reaches 2 over two calls that pass, and the third is refused. It
    // stops there, so the refusal lasts until the counters are reset. A negative value passes
    // without counting.
    if (r.after < 0) return MMSYSERR_NOERROR;
    if (calls < r.after) {
      ++calls;
      return MMSYSERR_NOERROR;
    }
    return r.result;
  }
  void VanishLocked();
};

// Indexed both by builtin::Device and by the driver's port index: 0 is the loopback, 1 the synth.
// The name lists must keep that order.
DeviceState g_devices[2];

DeviceState& State(builtin::Device d) { return g_devices[static_cast<int>(d)]; }

class BuiltinInput : public InputAssembler {
 public:
  BuiltinInput(DeviceState& dev, bool answers) : m_dev(dev) {
    // Only the synth's input has this pump; the loopback's gets its bytes directly from
    // DeviceSink, already paced by the output.
    if (answers) m_answers = std::make_unique<OutputPump>(std::make_unique<Sink>(*this), Config());
  }
  ~BuiltinInput() override {
    {
      std::lock_guard lock(m_dev.mutex);
      // Unlinked first, so that the output's thread cannot call Answer while m_answers is being
      // reset.
      m_dev.input = nullptr;
    }
    m_answers.reset();  // before the assembler it writes into goes
  }

  MMRESULT Prepare(MIDIHDR*) override {
    std::lock_guard lock(m_dev.mutex);
    return DeviceState::Check(m_dev.faults.inPrepare, m_dev.prepareIn);
  }
  MMRESULT AddBuffer(MIDIHDR* header) override {
    {
      std::lock_guard lock(m_dev.mutex);
      if (MMRESULT r = DeviceState::Check(m_dev.faults.addBuffer, m_dev.addBuffer)) return r;
    }
    return InputAssembler::AddBuffer(header);
  }
  MMRESULT Start() override {
    bool probe = false;
    {
      std::lock_guard lock(m_dev.mutex);
      if (MMRESULT r = DeviceState::Check(m_dev.faults.start, m_dev.start)) return r;
      // A probe is spent only when a header is queued to receive it; otherwise the count is kept
      // for a later Start.
      if (m_dev.faults.completeProbes > 0 && QueuedHeaders() > 0) {
        --m_dev.faults.completeProbes;
        probe = true;
      }
    }
    if (MMRESULT r = InputAssembler::Start()) return r;
    // Must follow the base Start, since Receive drops everything while not running. The F7 ending
    // the message hands the front header back at once, even though it is not full.
    if (probe) Receive(builtin::kStaleMessage);
    return MMSYSERR_NOERROR;
  }

  // The instrument's answer, sent back at the cable's pace.
  void Answer(std::vector<BYTE> bytes) {
    if (m_answers) m_answers->SendBytes(std::move(bytes));
  }

  // Shared by both directions. The clock is read when a connection is built, so installing another
  // one later does not affect open ports.
  static PumpConfig Config() { return {.bytesPerSecond = MidiRate(), .clock = &CurrentClock()}; }

 private:
  class Sink : public OutputSink {
   public:
    explicit Sink(BuiltinInput& in) : m_in(in) {}
    std::size_t MaxPiece() const override { return kPiece; }
    MMRESULT Write(std::span<const BYTE> bytes, Kind) override {
      m_in.Receive(bytes);
      return MMSYSERR_NOERROR;
    }

   private:
    BuiltinInput& m_in;
  };

  DeviceState& m_dev;
  std::unique_ptr<OutputPump> m_answers;
};

// The caller holds mutex. Disconnect delivers what is staged and completes at least one queued
// header, so a waiting program notices; the input stays linked until it is closed.
void DeviceState::VanishLocked() {
  vanished = true;
  if (input) input->Disconnect();
}

// Where the output pump's bytes go: into the loopback's input, or into the instrument.
class DeviceSink : public OutputSink {
 public:
  DeviceSink(DeviceState& dev, bool synth) : m_dev(dev), m_synth(synth) {}
  std::size_t MaxPiece() const override { return kPiece; }
  MMRESULT Write(std::span<const BYTE> bytes, Kind) override {
    std::lock_guard lock(m_dev.mutex);
    if (m_dev.vanished) return MIDIERR_DISCONNECTED;
    const long long limit = m_dev.faults.vanishAfterBytes;
    // A piece that would cross the limit is refused whole. With a limit of 100 and 32-byte pieces,
    // three pass (96 bytes) and the fourth, reaching 128, makes the device vanish; landing exactly
    // on the limit still passes.
    if (limit >= 0 && m_dev.taken + static_cast<long long>(bytes.size()) > limit) {
      m_dev.VanishLocked();
      return MIDIERR_DISCONNECTED;
    }
    m_dev.taken += static_cast<long long>(bytes.size());
    // Bytes count as taken even with no input open. The synth receives them regardless, so its
    // state moves on, and only its answer is dropped.
    if (!m_synth) {
      if (m_dev.input) m_dev.input->Receive(bytes);
    } else if (auto answer = TheVirtualSynth().Receive(bytes); !answer.empty() && m_dev.input) {
      m_dev.input->Answer(std::move(answer));
    }
    return MMSYSERR_NOERROR;
  }
  // Never waits: everything the pace lets go is taken at once.
  MMRESULT WriteNow(std::span<const BYTE> bytes, Kind kind, std::size_t& taken) override {
    const MMRESULT r = Write(bytes, kind);
    taken = r ? 0 : bytes.size();
    return r;
  }

 private:
  DeviceState& m_dev;
  bool m_synth;
};

class BuiltinOutput : public OutputConnection {
 public:
  BuiltinOutput(DeviceState& dev, bool synth)
      : m_dev(dev), m_pump(std::make_unique<DeviceSink>(dev, synth), BuiltinInput::Config()) {}
  ~BuiltinOutput() override {
    // The lock ends with this body, before m_pump is destroyed: its thread may be waiting for the
    // same mutex in Write, and stopping it with the lock held could deadlock.
    std::lock_guard lock(m_dev.mutex);
    m_dev.outOpen = false;
  }
  MMRESULT Prepare(MIDIHDR* header) override {
    {
      std::lock_guard lock(m_dev.mutex);
      // A refused header never reaches the pump. The device lock is released before the pump is
      // called.
      if (MMRESULT r = DeviceState::Check(m_dev.faults.outPrepare, m_dev.prepareOut)) return r;
    }
    return m_pump.Prepare(header);
  }
  MMRESULT SendLong(MIDIHDR* header) override {
    {
      std::lock_guard lock(m_dev.mutex);
      if (MMRESULT r = DeviceState::Check(m_dev.faults.longMsg, m_dev.longMsg)) return r;
    }
    return m_pump.SendLong(header);
  }
  MMRESULT SendShort(DWORD message) override {
    {
      std::lock_guard lock(m_dev.mutex);
      if (MMRESULT r = DeviceState::Check(m_dev.faults.shortMsg, m_dev.shortMsg)) return r;
    }
    return m_pump.SendShort(message);
  }

 private:
  DeviceState& m_dev;
  OutputPump m_pump;  // last: its thread stops before the rest goes
};

class BuiltinDriver : public Driver {
 public:
  std::vector<std::string> OutputNames() override { return {kLoopbackName, kVirtualSynthName}; }
  std::vector<std::string> InputNames() override { return {kLoopbackName, kVirtualSynthName}; }

  MMRESULT OutputCaps(std::size_t index, std::string& name) override { return Caps(index, true, name); }
  MMRESULT InputCaps(std::size_t index, std::string& name) override { return Caps(index, false, name); }

  MMRESULT OpenOutput(std::size_t index, std::unique_ptr<OutputConnection>& out) override {
    if (index > 1) return MMSYSERR_BADDEVICEID;
    DeviceState& dev = g_devices[index];
    std::lock_guard lock(dev.mutex);
    if (dev.vanished) return MMSYSERR_NODRIVER;
    if (dev.faults.refuseOpenOut || dev.outOpen) return MMSYSERR_ALLOCATED;
    out = std::make_unique<BuiltinOutput>(dev, index == 1);
    // Set only after construction succeeds, so an exception there does not leave the device marked
    // as held.
    dev.outOpen = true;
    return MMSYSERR_NOERROR;
  }

  MMRESULT OpenInput(std::size_t index, std::unique_ptr<InputConnection>& out) override {
    if (index > 1) return MMSYSERR_BADDEVICEID;
    DeviceState& dev = g_devices[index];
    std::lock_guard lock(dev.mutex);
    if (dev.vanished) return MMSYSERR_NODRIVER;
    if (dev.faults.refuseOpenIn || dev.input) return MMSYSERR_ALLOCATED;
    auto in = std::make_unique<BuiltinInput>(dev, index == 1);
    dev.input = in.get();
    out = std::move(in);
    return MMSYSERR_NOERROR;
  }

 private:
  static MMRESULT Caps(std::size_t index, bool output, std::string& name) {
    if (index > 1) return MMSYSERR_BADDEVICEID;
    DeviceState& dev = g_devices[index];
    std::lock_guard lock(dev.mutex);
    // Vanishing is not checked here: a vanished device still gives its name, and only opening it
    // fails.
    if (output ? dev.faults.failCapsOut : dev.faults.failCapsIn) return MMSYSERR_ERROR;
    name = index == 0 ? kLoopbackName : kVirtualSynthName;
    return MMSYSERR_NOERROR;
  }
};

}  // namespace

std::unique_ptr<Driver> CreateBuiltinDriver() { return std::make_unique<BuiltinDriver>(); }

namespace builtin {

void SetFaults(Device device, const Faults& faults) {
  DeviceState& d = State(device);
  std::lock_guard lock(d.mutex);
  d.faults = faults;
  // Counting restarts, but `vanished` is left alone: new faults do not bring a vanished device
  // back.
  d.prepareOut = d.longMsg = d.shortMsg = d.prepareIn = d.addBuffer = d.start = 0;
  d.taken = 0;
}

void ClearFaults() {
  for (DeviceState& d : g_devices) {
    std::lock_guard lock(d.mutex);
    d.faults = Faults{};
    d.prepareOut = d.longMsg = d.shortMsg = d.prepareIn = d.addBuffer = d.start = 0;
    d.taken = 0;
    // New opens work again, but an input that was already disconnected stays so and has to be
    // closed and reopened.
    d.vanished = false;
  }
}

void Vanish(Device device) {
  DeviceState& d = State(device);
  std::lock_guard lock(d.mutex);
  d.VanishLocked();
}

}  // namespace builtin

}  // namespace vmx::midi
