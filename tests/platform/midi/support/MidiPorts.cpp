/*
 * Drives the MIDI functions the way a program would, with the return codes of most calls checked
 * as test expectations. The fixture swaps in a fake clock and puts the previous one back. The
 * block helpers follow a header through prepare, queue, done and unprepare, and keep its memory
 * alive for that whole time.
 */
#include "MidiPorts.h"

#include <cstdlib>

#include "platform/midi/BuiltinFaults.h"
#include "platform/midi/MidiTesting.h"
#include "platform/midi/VirtualSynth.h"

namespace vmx::test {

void MidiTest::SetUp() {
  ::unsetenv("VELMORAX_BUILTIN_MIDI");
  ::unsetenv("VELMORAX_MIDI_RATE");
  midi::InstallSystemDriver(nullptr);  // the machine's own ports play no part
  midi::builtin::ClearFaults();
  midi::TheVirtualSynth().ResetBank();
  m_previous = midi::InstallClock(&clock);
}

void MidiTest::TearDown() {
  // The system is reset while the fake clock is still installed; the clock is swapped back last,
  // before the fixture that owns it is destroyed.
  midi::ResetMidiSystem();
  midi::builtin::ClearFaults();
  midi::InstallClock(m_previous);
}

int FindOut(const std::string& name) {
  for (UINT i = 0; i < midiOutGetNumDevs(); ++i) {
    MIDIOUTCAPS caps;
    // A device whose caps cannot be read is passed over; of two with the same name the lower
    // number wins.
    if (midiOutGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR && name == caps.szPname) return static_cast<int>(i);
  }
  return -1;
}

int FindIn(const std::string& name) {
  for (UINT i = 0; i < midiInGetNumDevs(); ++i) {
    MIDIINCAPS caps;
    if (midiInGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR && name == caps.szPname) return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::string> OutNames() {
  std::vector<std::string> names;
  for (UINT i = 0; i < midiOutGetNumDevs(); ++i) {
    MIDIOUTCAPS caps;
    EXPECT_EQ(midiOutGetDevCaps(i, &caps, sizeof caps), MMSYSERR_NOERROR);
    names.push_back(caps.szPname);
  }
  return names;
}

std::vector<std::string> InNames() {
  std::vector<std::string> names;
  for (UINT i = 0; i < midiInGetNumDevs(); ++i) {
    MIDIINCAPS caps;
    EXPECT_EQ(midiInGetDevCaps(i, &caps, sizeof caps), MMSYSERR_NOERROR);
    names.push_back(caps.szPname);
  }
  return names;
}

DWORD SendBlock(HMIDIOUT out, const Bytes& bytes) {
  std::vector<char> data(bytes.begin(), bytes.end());
  MIDIHDR h;
  h.lpData = data.data();
  h.dwBufferLength = static_cast<DWORD>(data.size());
  EXPECT_EQ(midiOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
  const MMRESULT r = midiOutLongMsg(out, &h, sizeof h);
  EXPECT_EQ(r, MMSYSERR_NOERROR);
  // The driver reads from this frame's buffer, so an accepted block must be done before the
  // function returns. A refused one is not waited for.
  if (r == MMSYSERR_NOERROR) midiWaitHeaderDone(&h);
  const DWORD flags = h.dwFlags.load() & ~MHDR_PREPARED;
  EXPECT_EQ(midiOutUnprepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
  return flags;
}

// Both vectors get their full size here and do not grow later, since the driver keeps pointers
// into them.
InputBlocks::InputBlocks(HMIDIIN in, std::size_t count, std::size_t size)
    : m_in(in), m_blocks(count, std::vector<char>(size)), m_headers(count) {
  for (std::size_t i = 0; i < count; ++i) {
    m_headers[i].lpData = m_blocks[i].data();
    m_headers[i].dwBufferLength = static_cast<DWORD>(size);
    EXPECT_EQ(midiInPrepareHeader(in, &m_headers[i], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(midiInAddBuffer(in, &m_headers[i], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
  }
}

InputBlocks::~InputBlocks() {
  // The reset hands back blocks still queued; a queued header cannot be unprepared.
  midiInReset(m_in);
  for (MIDIHDR& h : m_headers) midiInUnprepareHeader(m_in, &h, sizeof h);
}

bool InputBlocks::NextDone() const { return m_headers[m_next].dwFlags.load() & MHDR_DONE; }

Bytes InputBlocks::Next(bool requeue) {
  MIDIHDR& h = m_headers[m_next];
  midiWaitHeaderDone(&h);
  const auto* p = reinterpret_cast<const BYTE*>(h.lpData);
  // Copied before the block is queued again, because new input may then overwrite it.
  Bytes b(p, p + h.dwBytesRecorded);
  if (requeue) {
    EXPECT_EQ(midiInAddBuffer(m_in, &h, sizeof h), MMSYSERR_NOERROR);
  }
  // Moves on even without requeueing: with two blocks the order is 0, 1, 0, and the third call
  // finds the first block as it was left.
  m_next = (m_next + 1) % m_headers.size();
  return b;
}

// Size must be at least 1. The mask keeps the data bytes below 0x80, so none reads as a status
// byte: SysEx(4, 1) gives F0 0E 1B F7.
Bytes SysEx(std::size_t size, BYTE seed) {
  Bytes m(size);
  for (std::size_t i = 1; i + 1 < size; ++i) m[i] = static_cast<BYTE>((i * 13 + seed) & 0x7F);
  m.front() = 0xF0;
  m.back() = 0xF7;
  return m;
}

}  // namespace vmx::test
