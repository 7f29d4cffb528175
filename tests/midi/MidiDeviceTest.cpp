/*
 * Exercises CMidi's opening, closing and naming of ports against the built-in devices, then the
 * block allocation that reception relies on. Each fixture test starts from a freshly chosen driver
 * with no faults set, and judges a call twice: by what it returns (handle 0 or a null name on
 * failure) and by the record it leaves in m_status. Faults are set per device, so one device can
 * refuse while the other still works. The environment switch, the faults and the allocation
 * countdown outlive a single object, so they have to be put back for the tests that follow.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "midi/GlobalBuffer.h"
#include "midi/Midi.h"
#include "midi/MidiCatalogue.h"
#include "platform/GlobalMemory.h"
#include "platform/midi/BuiltinFaults.h"
#include "platform/midi/MidiTesting.h"

namespace {

namespace builtin = vmx::midi::builtin;

// Compares id and flags only; tests that care about the wording check the status text separately.
bool SameRow(const MessageRecord& a, const MessageRecord& b) { return a.id == b.id && a.flags == b.flags; }

// The built-in devices only: output and input 0 = loopback, 1 = Virtual Synth.
class MidiDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("VELMORAX_BUILTIN_MIDI");
    // The variable must be gone before this call, which reads it: a "0" left by an earlier test
    // would leave no devices at all.
    vmx::midi::InstallSystemDriver(nullptr);
    builtin::ClearFaults();
  }
  void TearDown() override {
    // Ports are closed while the driver that opened them is still installed, since midi itself is
    // destroyed only after TearDown.
    midi.CloseOut();
    midi.CloseIn();
    builtin::ClearFaults();
    vmx::midi::ResetMidiSystem();
  }
  CMidi midi;
};

TEST_F(MidiDevice, StartsWithNoPortsAndClosingThemDoesNothing) {
  EXPECT_EQ(midi.GetOutHandle(), 0);
  EXPECT_EQ(midi.GetInHandle(), 0);
  EXPECT_EQ(midi.GetOutDevice(), MIDI_DEVICE_NONE);
  EXPECT_EQ(midi.GetInDevice(), MIDI_DEVICE_NONE);
  EXPECT_TRUE(midi.m_status.IsSuccess());
  midi.CloseOut();
  midi.CloseIn();
  EXPECT_EQ(midi.GetOutDevice(), MIDI_DEVICE_NONE);
  EXPECT_EQ(midi.GetOutDeviceCount(), 2u);
  EXPECT_EQ(midi.GetInDeviceCount(), 2u);
}

TEST_F(MidiDevice, NoDeviceAtAllIsToldApartFromABadNumber) {
  ::setenv("VELMORAX_BUILTIN_MIDI", "0", 1);
  vmx::midi::InstallSystemDriver(nullptr);  // chooses afresh, reading the switch
  // With a count of 0, number 0 is also not below the count, so this record shows that the empty
  // list is recognised before the number is judged.
  EXPECT_EQ(midi.OpenOut(0), 0);
  EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kOutNoDevice));
  EXPECT_EQ(midi.OpenIn(0), 0);
  EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kInNoDevice));
  EXPECT_EQ(midi.m_status.text, midi_msg::kInNoDevice.textJp);
}

TEST_F(MidiDevice, NumbersNotBelowTheCountAreRefusedBeforeAnyOpen) {
  // Two devices make 0 and 1 valid: 2 is the first number refused and 0xFFFF the largest a WORD
  // can hold.
  for (WORD n : {WORD{2}, WORD{999}, WORD{0xFFFF}}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(midi.OpenOut(n), 0);
    EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kOutBadDevice));
    EXPECT_EQ(midi.OpenIn(n), 0);
    EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kInBadDevice));
  }
  EXPECT_EQ(midi.GetOutDevice(), MIDI_DEVICE_NONE);
}

TEST_F(MidiDevice, HeldDeviceIsRefusedWithHandleZeroAndTheOldNumberKept) {
  ASSERT_NE(midi.OpenOut(1), 0);
  ASSERT_NE(midi.OpenIn(1), 0);
  EXPECT_TRUE(midi.m_status.IsSuccess());
  builtin::Faults f;
  f.refuseOpenOut = f.refuseOpenIn = true;
  // Only device 0 refuses, so device 1 can be opened again at the end.
  builtin::SetFaults(builtin::Device::Loopback, f);

  EXPECT_EQ(midi.OpenOut(0), 0);
  EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kOutAllocated));
  EXPECT_EQ(midi.GetOutHandle(), 0);  // even though a port was open before
  EXPECT_EQ(midi.GetOutDevice(), 1);
  EXPECT_EQ(midi.OpenIn(0), 0);
  EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kInAllocated));
  EXPECT_EQ(midi.GetInHandle(), 0);
  EXPECT_EQ(midi.GetInDevice(), 1);

  // The port that was open before the failed call was closed, not left held.
  EXPECT_NE(midi.OpenOut(1), 0);
  EXPECT_NE(midi.OpenIn(1), 0);
}

TEST_F(MidiDevice, NamesShareOneBufferAndAFailedQueryKeepsThePreviousName) {
  const char* first = midi.GetOutDeviceName(0);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "Velmorax Loopback");
  const char* second = midi.GetInDeviceName(1);
  // Compares addresses, not text: the input query overwrote what the output query returned, so a
  // caller must copy a name it wants to keep.
  EXPECT_EQ(second, first);
  EXPECT_STREQ(first, "Velmorax Virtual Synth");

  builtin::Faults f;
  f.failCapsOut = f.failCapsIn = true;
  builtin::SetFaults(builtin::Device::Loopback, f);
  EXPECT_EQ(midi.GetOutDeviceName(0), nullptr);
  EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kOutCapsFailed));
  EXPECT_EQ(midi.GetInDeviceName(0), nullptr);
  EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kInCapsFailed));
  EXPECT_STREQ(midi.m_szDeviceName, "Velmorax Virtual Synth");
  EXPECT_EQ(midi.GetOutDeviceName(7), nullptr);  // no such device
  EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kOutCapsFailed));
  EXPECT_NE(midi.GetOutDeviceName(1), nullptr);
  EXPECT_TRUE(midi.m_status.IsSuccess());
}

TEST_F(MidiDevice, MidiErrorTextIsTheSystemsTextKeptInTheStatus) {
  StatusRecord s;
  const TwinText t = CMidi::SetMidiErrorText(s, MMSYSERR_ALLOCATED);
  EXPECT_EQ(t.jp, s.midiErrorText);
  char expected[128];
  // Asks the system directly, so the test does not depend on the wording.
  midiOutGetErrorText(MMSYSERR_ALLOCATED, expected, sizeof expected);
  EXPECT_EQ(s.midiErrorText, expected);
  s.Set(midi_msg::kMciError, t);
  EXPECT_EQ(s.text, expected);  // shown in place of the row's own text
}

TEST_F(MidiDevice, DestroyingTheObjectMidReceptionTakesItsBlocksBackFromTheDriver) {
  const std::size_t before = vmx::GlobalBlocksInUse();
  {
    CMidi receiving;
    ASSERT_NE(receiving.OpenIn(0), 0);
    for (WORD i = 0; i < 3; ++i) {
      // A header must be allocated, then prepared, then added; the driver takes no unprepared
      // header.
      ASSERT_TRUE(receiving.m_inBuffers[i].Allocate(&receiving.m_inHeaders[i], 64, nullptr));
      ASSERT_EQ(midiInPrepareHeader(receiving.GetInHandle(), &receiving.m_inHeaders[i], sizeof(MIDIHDR)), 0u);
      ASSERT_EQ(midiInAddBuffer(receiving.GetInHandle(), &receiving.m_inHeaders[i], sizeof(MIDIHDR)), 0u);
      receiving.m_inQueue.Add(i);
    }
    // Nothing is stopped, reset or unprepared before the scope ends, so the destructor alone must
    // recover the three blocks.
    ASSERT_EQ(midiInStart(receiving.GetInHandle()), 0u);
  }
  EXPECT_EQ(vmx::GlobalBlocksInUse(), before);
  EXPECT_NE(midi.OpenIn(0), 0);  // the port was let go
}

TEST(GlobalBuffer, AllocateFillsTheHeaderAndLeavesItAloneWhenMemoryRunsOut) {
  const BYTE source[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
  GlobalBuffer block;
  MIDIHDR h;
  // Stale values go in first, so the zeros checked below can only come from Allocate.
  h.dwFlags = MHDR_DONE | MHDR_PREPARED;
  h.dwBytesRecorded = 9;
  h.dwUser = 5;
  ASSERT_EQ(block.Allocate(&h, sizeof source, source), TRUE);
  EXPECT_EQ(h.lpData, block.m_lpData);
  EXPECT_EQ(std::memcmp(h.lpData, source, sizeof source), 0);
  EXPECT_EQ(h.dwBufferLength, sizeof source);
  EXPECT_EQ(h.dwBytesRecorded, 0u);
  EXPECT_EQ(h.dwUser, 0u);
  EXPECT_EQ(h.dwFlags.load(), 0u);
  block.Free();

  MIDIHDR untouched;
  untouched.dwBufferLength = 77;
  // 0 makes the very next allocation fail; -1 lifts the limit, and is set before the checks so
  // that later allocations work again.
  vmx::SetGlobalAllocsBeforeFailure(0);
  GlobalBuffer none;
  EXPECT_EQ(none.Allocate(&untouched, 1024, nullptr), FALSE);
  vmx::SetGlobalAllocsBeforeFailure(-1);
  EXPECT_EQ(untouched.dwBufferLength, 77u);
  EXPECT_EQ(untouched.lpData, nullptr);
}

}  // namespace
