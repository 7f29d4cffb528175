/*
 * Installs a MIDI driver that keeps a copy of what the program sends and lets a test push bytes
 * into the open input. RecordingMidi, the driver and its connections share one State, so the
 * records outlast a closed connection. Output appends to the lists and the accessors return
 * copies; Feed goes the other way, through the Input last opened. The mutex guards all of the
 * State but the xrun count, which is atomic.
 */
#include "tests/support/RecordingMidi.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/midi/Driver.h"
#include "platform/midi/InputAssembler.h"
#include "platform/midi/MidiTesting.h"
#include "platform/midi/OutputPump.h"

namespace vmx::test {

struct RecordingMidi::State {
  mutable std::mutex mutex;
  std::vector<Bytes> longs;
  std::vector<DWORD> shorts;
  std::function<void(std::size_t)> afterLong;
  midi::InputAssembler* input = nullptr;  // the open input; guarded by mutex
  std::atomic<std::uint64_t> xruns{0};
};

namespace {

using State = RecordingMidi::State;

// Done as soon as it is handed over: what the test sees is what the program sent.
class Output : public midi::OutputConnection {
 public:
  explicit Output(std::shared_ptr<State> s) : m_s(std::move(s)) {}
  // The block is copied before the header is completed, since after that the program may reuse the
  // buffer. The callback is copied under the lock but called without it, so it may itself call
  // Longs, Clear or AfterEachLong, which take the same non-recursive mutex.
  MMRESULT SendLong(MIDIHDR* h) override {
    std::function<void(std::size_t)> after;
    std::size_t count = 0;
    {
      std::lock_guard lock(m_s->mutex);
      m_s->longs.emplace_back(h->lpData, h->lpData + h->dwBufferLength);
      after = m_s->afterLong;
      count = m_s->longs.size();
    }
    midi::CompleteHeader(h);
    if (after) after(count);
    return MMSYSERR_NOERROR;
  }
  MMRESULT SendShort(DWORD message) override {
    std::lock_guard lock(m_s->mutex);
    m_s->shorts.push_back(message);
    return MMSYSERR_NOERROR;
  }

 private:
  std::shared_ptr<State> m_s;
};

// The shared assembler fills and hands back headers as every backend's input does.
class Input : public midi::InputAssembler {
 public:
  explicit Input(std::shared_ptr<State> s) : m_s(std::move(s)) {}
  // Clears the pointer only if it is still this input's: when a second input was opened before the
  // first closed, the second stays reachable.
  ~Input() override {
    std::lock_guard lock(m_s->mutex);
    if (m_s->input == this) m_s->input = nullptr;
  }
  std::uint64_t Xruns() const override { return m_s->xruns.load(); }

 private:
  std::shared_ptr<State> m_s;
};

class Recorder : public midi::Driver {
 public:
  explicit Recorder(std::shared_ptr<State> s) : m_s(std::move(s)) {}
  std::vector<std::string> OutputNames() override { return {"Recorder"}; }
  std::vector<std::string> InputNames() override { return {"Feeder"}; }
  // The index is not looked at, as there is one port in each direction.
  MMRESULT OpenOutput(std::size_t, std::unique_ptr<midi::OutputConnection>& out) override {
    out = std::make_unique<Output>(m_s);
    return MMSYSERR_NOERROR;
  }
  MMRESULT OpenInput(std::size_t, std::unique_ptr<midi::InputConnection>& out) override {
    auto in = std::make_unique<Input>(m_s);
    {
      // The lock ends before out is assigned: an earlier Input held there would be destroyed by
      // the assignment, and its destructor takes this mutex.
      std::lock_guard lock(m_s->mutex);
      m_s->input = in.get();
    }
    out = std::move(in);
    return MMSYSERR_NOERROR;
  }

 private:
  std::shared_ptr<State> m_s;
};

}  // namespace

std::string Hex(const Bytes& bytes) {
  std::string text;
  char two[4];
  for (BYTE b : bytes) {
    std::snprintf(two, sizeof two, "%02X", b);
    if (!text.empty()) text += ' ';
    text += two;
  }
  return text;
}

// The status byte is the lowest, so 0x00543C90 comes out as 90 3C 54.
Bytes ShortBytes(DWORD message) {
  const std::size_t n = midi::ShortMessageLength(static_cast<BYTE>(message & 0xFF));
  Bytes bytes;
  for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<BYTE>((message >> (8 * i)) & 0xFF));
  return bytes;
}

// The driver shares the state and stays installed after this object is gone, until another one is
// installed.
RecordingMidi::RecordingMidi() : m_s(std::make_shared<State>()) {
  midi::InstallSystemDriver(std::make_unique<Recorder>(m_s));
}

std::vector<Bytes> RecordingMidi::Longs() const {
  std::lock_guard lock(m_s->mutex);
  return m_s->longs;
}

std::vector<DWORD> RecordingMidi::Shorts() const {
  std::lock_guard lock(m_s->mutex);
  return m_s->shorts;
}

std::vector<std::string> RecordingMidi::ShortMessages() const {
  std::vector<std::string> texts;
  for (DWORD m : Shorts()) texts.push_back(Hex(ShortBytes(m)));
  return texts;
}

void RecordingMidi::AfterEachLong(std::function<void(std::size_t count)> f) {
  std::lock_guard lock(m_s->mutex);
  m_s->afterLong = std::move(f);
}

// The callback, the open input and the xrun count are kept; the count passed to the callback
// starts again from 1.
void RecordingMidi::Clear() {
  std::lock_guard lock(m_s->mutex);
  m_s->longs.clear();
  m_s->shorts.clear();
}

// The pointer is not owned and is good only until the input is closed.
midi::InputAssembler* RecordingMidi::Input() const {
  std::lock_guard lock(m_s->mutex);
  return m_s->input;
}

bool RecordingMidi::Feed(const Bytes& bytes) {
  midi::InputAssembler* input = Input();
  // Called with the mutex free, so whatever the arriving bytes set off may send through the
  // recorder.
  if (input) input->Receive(bytes);
  return input != nullptr;
}

}  // namespace vmx::test

namespace vmx::test {

void RecordingMidi::AddXruns(std::uint64_t n) { m_s->xruns += n; }

}  // namespace vmx::test
