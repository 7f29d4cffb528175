// The keyboard window over a JACK server that runs asynchronously, as users'
// servers do: rapid clicks on its keys, and every note-on that reaches the
// instrument has its note-off after it. The recording client runs at
// real-time priority, as a server's own driver of a hardware port does, so
// what goes missing is the program's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "framework/win/TestSeams.h"
#include "keyboard/win/KeyboardFrame.h"
#include "midi/Midi.h"
#include "platform/UserServices.h"
#include "platform/midi/MidiTesting.h"
#include "platform/midi/MmSystem.h"
#include "res/Resources.h"
#include "tests/integration/support/JackInstrument.h"

namespace {

using namespace std::chrono_literals;
using vmx::test::JackInstrument;
using vmx::test::TestJackServerName;
using vmx::test::TestWorldVariable;

// A server of the test's own in its world, asynchronous.
class AsyncServer {
 public:
  AsyncServer()
      : m_name(std::string(TestJackServerName()) + "-keys"),
        m_state(std::string(TestWorldVariable("VMX_TEST_JACK_STATE")) + "/keys") {
    m_started = std::system((Script() + " start " + m_name + " " + m_state + " " + Mode() + " >/dev/null").c_str()) == 0;
  }
  ~AsyncServer() { (void)!std::system((Script() + " stop " + m_name + " " + m_state + " >/dev/null").c_str()); }
  bool Started() const { return m_started; }
  const std::string& Name() const { return m_name; }

 private:
  static std::string Script() { return VMX_JACK_SERVER_SCRIPT; }
  // Real-time where the system grants it, as users set their servers up;
  // VMX_KEYBOARD_SERVER=async measures one without.
  static std::string Mode() {
    return std::getenv("VMX_KEYBOARD_SERVER") ? std::getenv("VMX_KEYBOARD_SERVER") : "async-rt";
  }
  std::string m_name, m_state;
  bool m_started = false;
};

// Pairs of the keyboard's notes as they arrived: how many note-ons were
// followed by their note-off, and how many were not (a note left hanging) or
// came without their note-on.
struct Pairs {
  int complete = 0, hanging = 0, strayOffs = 0;
};

Pairs Count(const vmx::test::Bytes& bytes) {
  Pairs p;
  std::map<int, int> on;  // note -> note-ons not yet ended
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    const int status = bytes[i] & 0xF0, note = bytes[i + 1];
    if (status == 0x90) ++on[note];
    if (status == 0x80) {
      if (on[note] > 0) --on[note], ++p.complete;
      else ++p.strayOffs;
    }
  }
  for (const auto& [note, n] : on) p.hanging += n;
  return p;
}

UINT FindOutput(const std::string& name) {
  for (UINT i = 0; i < midiOutGetNumDevs(); ++i) {
    MIDIOUTCAPS caps;
    if (midiOutGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR && name == caps.szPname) return i;
  }
  return 0xFFFF;
}

TEST(KeyboardJack, RapidClicksKeepEveryNoteOnsNoteOffOnAnAsynchronousServer) {
  // The world runs PipeWire in place of jackd (tests/integration/jack-world).
  if (const char* impl = std::getenv("VMX_JACK_IMPL"); impl && std::string_view(impl) == "pipewire")
    GTEST_SKIP() << "needs an asynchronous jackd of its own";
  AsyncServer server;
  ASSERT_TRUE(server.Started());
  ::setenv("VELMORAX_MIDI_API", "jack", 1);
  ::setenv("JACK_DEFAULT_SERVER", server.Name().c_str(), 1);
  ::setenv("JACK_NO_START_SERVER", "1", 1);
  ::unsetenv("VELMORAX_MIDI_RATE");  // the cable's pace, as users send
  vmx::win::EnsureApplication(vmx::res::Install);
  vmx::ScopedRecordingServices ui;
  const int pairs = std::getenv("VMX_KEYBOARD_PAIRS") ? std::atoi(std::getenv("VMX_KEYBOARD_PAIRS")) : 1000;
  {
    JackInstrument synth("vmx-keys-synth", server.Name(), true);
    ASSERT_TRUE(synth.IsOpen()) << synth.Error();
    CMidi midi;
    const UINT device = FindOutput(synth.InputPort());
    ASSERT_NE(device, 0xFFFFu);
    ASSERT_TRUE(midi.OpenOut(static_cast<WORD>(device))) << midi.m_status.text;
    auto* k = new CKeyboardFrame;
    k->SetMidi(&midi);
    ASSERT_TRUE(k->Create(nullptr));
    vmx::win::ProcessEvents();
    const CPoint keys[] = {{85, 130}, {250, 130}, {270, 50}, {430, 60}};
    for (int i = 0; i < pairs; ++i) {
      const CPoint at = keys[i % 4];
      vmx::win::Mouse(*k, WM_LBUTTONDOWN, at, MK_LBUTTON);
      vmx::win::Mouse(*k, WM_LBUTTONUP, at, 0);
    }
    EXPECT_TRUE(ui.events.empty());
    // Closing lets what was queued go out first; then what is still on its
    // way arrives: the count waits until nothing more comes.
    k->DestroyWindow();
    midi.CloseOut();
    synth.WaitReceived(static_cast<std::size_t>(pairs) * 6, 20s);
    for (std::size_t seen = 0; seen != synth.ReceivedCount();) {
      seen = synth.ReceivedCount();
      synth.WaitReceived(seen + 1, 500ms);
    }
    const Pairs p = Count(synth.Received());
    std::fprintf(stderr, "keyboard over an asynchronous JACK server: %d pairs clicked, %d complete, %d hanging, "
                 "%d note-offs without their note-on\n", pairs, p.complete, p.hanging, p.strayOffs);
    EXPECT_EQ(p.hanging, 0) << synth.Error();
  }
  vmx::midi::ResetMidiSystem();
}

}  // namespace
