/*
 * Checks the midiOut and midiIn calls a program makes, from device numbering and error texts to
 * header flags and the closing of handles. Where a test needs particular system ports it installs
 * a fake driver through InstallSystemDriver before its first call, and the device numbers, names
 * and open results it then sees come from that driver followed by the built-in devices. The header
 * test instead opens both ends of the loopback. The last test shares one HeldStart between a fake
 * input and three threads, to keep a call inside the connection while another thread closes it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "tests/platform/midi/support/MidiPorts.h"
#include "platform/Text.h"
#include "platform/midi/BuiltinDevices.h"
#include "platform/midi/MidiTesting.h"

namespace {

using namespace vmx::test;
using vmx::midi::Driver;

// A system backend that lists ports and opens none.
class ListedPorts : public Driver {
 public:
  ListedPorts(std::vector<std::string> outs, std::vector<std::string> ins) : m_outs(std::move(outs)), m_ins(std::move(ins)) {}
  std::vector<std::string> OutputNames() override { return m_outs; }
  std::vector<std::string> InputNames() override { return m_ins; }
  // A result of its own, unlike the bad device number error, so a test can tell that the open
  // reached this driver.
  MMRESULT OpenOutput(std::size_t, std::unique_ptr<vmx::midi::OutputConnection>&) override { return MMSYSERR_ALLOCATED; }
  MMRESULT OpenInput(std::size_t, std::unique_ptr<vmx::midi::InputConnection>&) override { return MMSYSERR_ALLOCATED; }

 private:
  std::vector<std::string> m_outs, m_ins;
};

using MmSystem = MidiTest;

// With two listed outputs, numbers 0 and 1 are the system's, 2 is the loopback and 3 the synth.
// With one listed input, the loopback is already input 1.
TEST_F(MmSystem, SystemPortsComeFirstThenTheBuiltinDevicesAndNamesAreCutToThirtyOneCharacters) {
  const std::string longName = "ＵＳＢ ＭＩＤＩ インターフェース ポート１ の とても長い名前";  // over 31 characters
  vmx::midi::InstallSystemDriver(std::make_unique<ListedPorts>(std::vector<std::string>{"Port A", longName},
                                                               std::vector<std::string>{"Port In"}));
  // The limit counts characters, not bytes: the kana and full-width letters here take three bytes
  // each in UTF-8, so the cut name is far longer than 31 bytes.
  const std::string cut(vmx::Utf8Prefix(longName, 31));
  EXPECT_EQ(OutNames(), (std::vector<std::string>{"Port A", cut, "Velmorax Loopback", "Velmorax Virtual Synth"}));
  EXPECT_EQ(vmx::Utf8Length(cut), 31u);
  EXPECT_EQ(midiInGetNumDevs(), 3u);
  MIDIINCAPS in;
  ASSERT_EQ(midiInGetDevCaps(1, &in, sizeof in), MMSYSERR_NOERROR);
  EXPECT_STREQ(in.szPname, "Velmorax Loopback");
  // Three inputs are numbered 0 to 2, so 3 is the first number out of range.
  EXPECT_EQ(midiInGetDevCaps(3, &in, sizeof in), MMSYSERR_BADDEVICEID);

  // Starts as a nonzero value so that the check for 0 below shows the failed open cleared it.
  HMIDIOUT h = 77;
  EXPECT_EQ(midiOutOpen(&h, 0, 0, 0, 0), MMSYSERR_ALLOCATED);  // the system's port, by its number
  EXPECT_EQ(h, 0);
  EXPECT_EQ(midiOutOpen(&h, 2, 0, 0, 0), MMSYSERR_NOERROR);   // the loopback, after the system's ports
  EXPECT_NE(h, 0);
  EXPECT_EQ(midiOutClose(h), MMSYSERR_NOERROR);
}

TEST_F(MmSystem, BuiltinSwitchOffLeavesASystemWithNoMidiAtAll) {
  ::setenv("VELMORAX_BUILTIN_MIDI", "0", 1);
  vmx::midi::InstallSystemDriver(nullptr);  // chooses afresh, reading the switch
  EXPECT_EQ(midiOutGetNumDevs(), 0u);
  EXPECT_EQ(midiInGetNumDevs(), 0u);
  HMIDIOUT out = 5;
  EXPECT_EQ(midiOutOpen(&out, 0, 0, 0, 0), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(out, 0);
  MIDIOUTCAPS caps;
  EXPECT_EQ(midiOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
}

TEST_F(MmSystem, EveryResultCodeHasItsOwnJapaneseTextCutAtACharacterBoundary) {
  const MMRESULT codes[] = {MMSYSERR_NOERROR,    MMSYSERR_ERROR,      MMSYSERR_BADDEVICEID, MMSYSERR_NOTENABLED,
                            MMSYSERR_ALLOCATED,  MMSYSERR_INVALHANDLE, MMSYSERR_NODRIVER,   MMSYSERR_NOMEM,
                            MMSYSERR_NOTSUPPORTED, MMSYSERR_BADERRNUM, MMSYSERR_INVALFLAG,  MMSYSERR_INVALPARAM,
                            MIDIERR_UNPREPARED,  MIDIERR_STILLPLAYING, MIDIERR_NOTREADY,    MIDIERR_BADOPENMODE,
                            MIDIERR_DISCONNECTED};
  // A set drops duplicates, so two codes sharing a text would leave it smaller than the list of
  // codes.
  std::set<std::string> texts;
  for (MMRESULT code : codes) {
    char text[128];
    ASSERT_EQ(midiOutGetErrorText(code, text, sizeof text), MMSYSERR_NOERROR) << code;
    EXPECT_TRUE(vmx::IsValidUtf8(text)) << code;
    EXPECT_STRNE(text, "") << code;
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), std::size(codes));  // one text per code

  char text[128];
  // An unknown code is reported as an error, yet the buffer still receives a text that can be
  // shown.
  EXPECT_EQ(midiOutGetErrorText(9999, text, sizeof text), MMSYSERR_BADERRNUM);
  EXPECT_STRNE(text, "");

  char full[128], small[7];
  midiOutGetErrorText(MIDIERR_DISCONNECTED, full, sizeof full);
  ASSERT_EQ(midiOutGetErrorText(MIDIERR_DISCONNECTED, small, sizeof small), MMSYSERR_NOERROR);
  // rfind from position 0 can match only at the start, so this tests the prefix: the full text
  // does go on with the character that the small buffer has to drop.
  EXPECT_EQ(std::string(full).rfind("MIDIデ", 0), 0u);
  EXPECT_EQ(std::string(small), "MIDI");  // 6 bytes of room: "デ" (3 bytes) would be cut in half
}

TEST_F(MmSystem, HeadersMustBePreparedAndStayTheDriversWhileQueued) {
  HMIDIIN in = 0;
  ASSERT_EQ(midiInOpen(&in, FindIn("Velmorax Loopback"), 0, 0, 0), MMSYSERR_NOERROR);
  HMIDIOUT out = 0;
  ASSERT_EQ(midiOutOpen(&out, FindOut("Velmorax Loopback"), 0, 0, 0), MMSYSERR_NOERROR);
  char block[16];
  MIDIHDR h;
  h.lpData = block;
  h.dwBufferLength = sizeof block;
  EXPECT_EQ(midiInAddBuffer(in, &h, sizeof h), MIDIERR_UNPREPARED);
  EXPECT_EQ(midiOutLongMsg(out, &h, sizeof h), MIDIERR_UNPREPARED);
  // A size even one byte short of the structure is refused.
  EXPECT_EQ(midiInPrepareHeader(in, &h, sizeof h - 1), MMSYSERR_INVALPARAM);
  EXPECT_EQ(midiInPrepareHeader(in + 100, &h, sizeof h), MMSYSERR_INVALHANDLE);
  ASSERT_EQ(midiInPrepareHeader(in, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(midiInAddBuffer(in, &h, sizeof h), MMSYSERR_NOERROR);
  EXPECT_EQ(h.dwFlags.load(), MHDR_PREPARED | MHDR_INQUEUE);
  EXPECT_EQ(midiInAddBuffer(in, &h, sizeof h), MIDIERR_STILLPLAYING);
  EXPECT_EQ(midiInUnprepareHeader(in, &h, sizeof h), MIDIERR_STILLPLAYING);
  // Reset hands the queued block back unfilled: INQUEUE gives way to DONE with no bytes recorded,
  // and only then can the header be unprepared.
  ASSERT_EQ(midiInReset(in), MMSYSERR_NOERROR);
  EXPECT_EQ(h.dwFlags.load(), MHDR_PREPARED | MHDR_DONE);
  EXPECT_EQ(h.dwBytesRecorded, 0u);
  EXPECT_EQ(midiInUnprepareHeader(in, &h, sizeof h), MMSYSERR_NOERROR);
  // Unpreparing takes away PREPARED alone; DONE stays set.
  EXPECT_EQ(h.dwFlags.load(), MHDR_DONE);

  HMIDIOUT other = 0;
  EXPECT_EQ(midiOutOpen(&other, FindOut("Velmorax Loopback"), 0, 0, 0), MMSYSERR_ALLOCATED);  // one user at a time
  // The port is still in use here, so this result also shows that the flags are judged before the
  // port's availability.
  EXPECT_EQ(midiOutOpen(&other, FindOut("Velmorax Loopback"), 0x1234, 0, 0), MMSYSERR_INVALFLAG);  // no callbacks
  EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutClose(out), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(midiInClose(in), MMSYSERR_NOERROR);
}

// An input whose Start holds the caller until the test lets it go, and that
// says when it is destroyed.
struct HeldStart {
  // Atomic because the test, the calling thread and the closing thread use them without a lock.
  std::atomic<bool> entered{false}, release{false}, destroyed{false}, destroyedWhileInside{false};
};

class HoldingInput : public vmx::midi::InputConnection {
 public:
  explicit HoldingInput(HeldStart& s) : m_s(s) {}
  ~HoldingInput() override { m_s.destroyed = true; }
  MMRESULT AddBuffer(MIDIHDR*) override { return MMSYSERR_NOERROR; }
  MMRESULT Start() override {
    HeldStart& s = m_s;  // this object may be gone when the wait ends
    s.entered = true;
    while (!s.release) std::this_thread::yield();
    // Looked at only after the release, so it catches a destruction at any time during the wait.
    if (s.destroyed) s.destroyedWhileInside = true;
    return MMSYSERR_NOERROR;
  }
  MMRESULT Stop() override { return MMSYSERR_NOERROR; }
  MMRESULT Reset() override { return MMSYSERR_NOERROR; }
  std::uint64_t LostBytes() const override { return 0; }

 private:
  HeldStart& m_s;
};

class OneHoldingInput : public ListedPorts {
 public:
  explicit OneHoldingInput(HeldStart& s) : ListedPorts({}, {"Held"}), m_s(s) {}
  // Whatever the number, the caller gets a new input tied to the same HeldStart, through which the
  // test steers it.
  MMRESULT OpenInput(std::size_t, std::unique_ptr<vmx::midi::InputConnection>& out) override {
    out = std::make_unique<HoldingInput>(m_s);
    return MMSYSERR_NOERROR;
  }

 private:
  HeldStart& m_s;
};

// A handle closed while a call on it runs on another thread: the call finds
// it gone afterwards, and the connection outlives the call already inside it.
TEST_F(MmSystem, AnInputClosedWhileACallOnItRunsOutlivesThatCall) {
  HeldStart s;
  vmx::midi::InstallSystemDriver(std::make_unique<OneHoldingInput>(s));
  HMIDIIN in = 0;
  ASSERT_EQ(midiInOpen(&in, 0, 0, 0, 0), MMSYSERR_NOERROR);
  std::thread caller([&] { EXPECT_EQ(midiInStart(in), MMSYSERR_NOERROR); });
  // Bounds the waits below, so that a call which never arrives fails the test instead of spinning
  // forever.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!s.entered && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
  ASSERT_TRUE(s.entered);
  std::atomic<bool> closed{false};
  // Needs its own thread: the close is expected to block until Start returns, and Start returns
  // only once this test sets release further down.
  std::thread closer([&] {
    EXPECT_EQ(midiInClose(in), MMSYSERR_NOERROR);
    closed = true;
  });
  while (midiInStop(in) != MMSYSERR_INVALHANDLE && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
  // The loop above also ends when time runs out, so the result is checked once more.
  EXPECT_EQ(midiInStop(in), MMSYSERR_INVALHANDLE);
  // A forgotten handle reports zero lost bytes rather than an error code.
  EXPECT_EQ(midiInGetLostBytes(in), 0u);
  // The close has forgotten the handle; it must not let the connection go
  // while the call is inside it (given time to do so wrongly).
  const auto grace = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (!s.destroyed && std::chrono::steady_clock::now() < grace) std::this_thread::yield();
  EXPECT_FALSE(s.destroyed);
  EXPECT_FALSE(closed);
  // Must come after the two checks above and before the joins: earlier, the close could rightly
  // finish; later, both joins would wait forever.
  s.release = true;
  caller.join();
  closer.join();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(s.destroyed);
  // Read after the caller has been joined, when Start has made its last write to the flag.
  EXPECT_FALSE(s.destroyedWhileInside);
}

}  // namespace
