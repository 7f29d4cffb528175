// The MIDI functions over the JACK driver, against the tests' instrument on
// the private server: names, byte-exact transfers both ways, the pace as a
// bound, and a device that vanishes mid-transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/Driver.h"
#include "platform/midi/MidiTesting.h"
#include "platform/midi/MmSystem.h"
#include "platform/midi/Pacer.h"
#include "tests/integration/support/JackInstrument.h"

namespace {

using namespace std::chrono_literals;
using vmx::test::Bytes;
using vmx::test::JackInstrument;
using vmx::test::MakeSysEx;
using vmx::test::WithRealtime;
using Steady = std::chrono::steady_clock;

// Fast enough that 100 KiB takes under half a second, slow enough that the
// pace is more than the JACK period's granularity.
constexpr std::uint32_t kTestRate = 250000;
const std::vector<std::size_t> kSizes = {2, 255, 256, 4096, 100 * 1024};

constexpr const char* kSynth = "vmx-synth";

UINT FindOutput(const std::string& name) {
  for (UINT i = 0; i < midiOutGetNumDevs(); ++i) {
    MIDIOUTCAPS caps;
    if (midiOutGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR && name == caps.szPname) return i;
  }
  return 0xFFFF;
}

UINT FindInput(const std::string& name) {
  for (UINT i = 0; i < midiInGetNumDevs(); ++i) {
    MIDIINCAPS caps;
    if (midiInGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR && name == caps.szPname) return i;
  }
  return 0xFFFF;
}

std::vector<std::string> OutputNames() {
  std::vector<std::string> names;
  for (UINT i = 0; i < midiOutGetNumDevs(); ++i) {
    MIDIOUTCAPS caps;
    if (midiOutGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR) names.push_back(caps.szPname);
  }
  return names;
}

std::vector<std::string> InputNames() {
  std::vector<std::string> names;
  for (UINT i = 0; i < midiInGetNumDevs(); ++i) {
    MIDIINCAPS caps;
    if (midiInGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR) names.push_back(caps.szPname);
  }
  return names;
}

// Waits for MHDR_DONE with a deadline, so that a hang fails the test instead of stalling it.
bool WaitDone(const MIDIHDR& h, std::chrono::milliseconds limit) {
  const auto deadline = Steady::now() + limit;
  while (!(h.dwFlags.load(std::memory_order_acquire) & MHDR_DONE)) {
    if (Steady::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The bound that protects a hardware port: by any moment t after the call,
// no more than rate × (t − call) bytes have arrived, plus what the pacer lets
// a transfer that follows the last one closely carry over: at most one block
// (the cable was busy until then, so the port's buffer holds no more than that).
void ExpectNoFasterThan(const std::vector<JackInstrument::Event>& events, std::size_t skip, Steady::time_point call,
                        std::uint32_t rate) {
  using vmx::midi::Pacer;
  const double carried =
      rate * std::chrono::duration<double>(Pacer::CarryLimit(rate, Pacer::kCarryBytes)).count();
  std::size_t arrived = 0, seen = 0;
  for (const auto& e : events) {
    if (seen < skip) {
      seen += e.bytes.size();
      continue;
    }
    arrived += e.bytes.size();
    const double allowed = rate * std::chrono::duration<double>(e.arrival - call).count() + carried + 1;
    ASSERT_LE(static_cast<double>(arrived), allowed) << arrived << " bytes after "
                                                      << std::chrono::duration<double>(e.arrival - call).count()
                                                      << " s at " << rate << " bytes/s";
  }
}

class JackMidi : public ::testing::Test {
 protected:
  void SetUp() override {
    vmx::test::UseTestJackServer(kTestRate);
    m_synth = std::make_unique<JackInstrument>(kSynth);
    ASSERT_TRUE(m_synth->IsOpen()) << m_synth->Error();
  }
  void TearDown() override {
    if (m_out) midiOutClose(m_out);
    if (m_in) {
      midiInReset(m_in);
      for (auto& h : m_headers) midiInUnprepareHeader(m_in, &h, sizeof h);
      midiInClose(m_in);
    }
    // Our JACK client closes, rather than dying with the process: a
    // synchronous server would wait for a dead client.
    vmx::midi::ResetMidiSystem();
  }

  void OpenOutput() {
    const UINT device = FindOutput(m_synth->InputPort());
    ASSERT_NE(device, 0xFFFFu) << "no output device named " << m_synth->InputPort();
    ASSERT_EQ(midiOutOpen(&m_out, device, 0, 0, 0), MMSYSERR_NOERROR);
  }

  // Opens the input and queues blocks as the program does: forty of 1024 bytes.
  void OpenInput() {
    const UINT device = FindInput(m_synth->OutputPort());
    ASSERT_NE(device, 0xFFFFu) << "no input device named " << m_synth->OutputPort();
    ASSERT_EQ(midiInOpen(&m_in, device, 0, 0, 0), MMSYSERR_NOERROR);
    m_blocks.assign(40, std::vector<char>(1024));
    m_headers = std::deque<MIDIHDR>(40);
    for (std::size_t i = 0; i < 40; ++i) {
      MIDIHDR& h = m_headers[i];
      h.lpData = m_blocks[i].data();
      h.dwBufferLength = 1024;
      ASSERT_EQ(midiInPrepareHeader(m_in, &h, sizeof h), MMSYSERR_NOERROR);
      ASSERT_EQ(midiInAddBuffer(m_in, &h, sizeof h), MMSYSERR_NOERROR);
      m_queue.push_back(i);
    }
    ASSERT_EQ(midiInStart(m_in), MMSYSERR_NOERROR);
  }

  // Takes completed blocks in queue order, handing each back, until `total`
  // bytes came or the deadline passed. Returns the last hand-back's result;
  // after a refusal the blocks already completed are taken too.
  MMRESULT Collect(std::size_t total, Bytes& got, std::vector<std::size_t>& blockSizes,
                   std::chrono::milliseconds limit = 20s) {
    const auto deadline = Steady::now() + limit;
    while (got.size() < total && Steady::now() < deadline) {
      MIDIHDR& h = m_headers[m_queue.front()];
      if (!(h.dwFlags.load(std::memory_order_acquire) & MHDR_DONE)) {
        std::this_thread::sleep_for(1ms);
        continue;
      }
      got.insert(got.end(), h.lpData, h.lpData + h.dwBytesRecorded);
      blockSizes.push_back(h.dwBytesRecorded);
      const std::size_t k = m_queue.front();
      m_queue.pop_front();
      if (const MMRESULT r = midiInAddBuffer(m_in, &h, sizeof h)) {
        // As the program does: the blocks completed before the port went are still taken.
        while (!m_queue.empty() && (m_headers[m_queue.front()].dwFlags.load(std::memory_order_acquire) & MHDR_DONE)) {
          const MIDIHDR& next = m_headers[m_queue.front()];
          got.insert(got.end(), next.lpData, next.lpData + next.dwBytesRecorded);
          blockSizes.push_back(next.dwBytesRecorded);
          m_queue.pop_front();
        }
        return r;
      }
      m_queue.push_back(k);
    }
    return MMSYSERR_NOERROR;
  }

  std::unique_ptr<JackInstrument> m_synth;
  HMIDIOUT m_out = 0;
  HMIDIIN m_in = 0;
  std::vector<std::vector<char>> m_blocks;
  std::deque<MIDIHDR> m_headers;
  std::deque<std::size_t> m_queue;
};

TEST_F(JackMidi, DeviceListNamesTheInstrumentsPortsAsJackDoesAndLeavesOurOwnOut) {
  JackInstrument second("vmx-second");
  ASSERT_TRUE(second.IsOpen()) << second.Error();
  OpenOutput();  // our own port now exists, and must not be listed
  const std::vector<std::string> outs = OutputNames();
  const std::vector<std::string> ins = InputNames();
  auto position = [](const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) - v.begin();
  };
  ASSERT_LT(position(outs, "vmx-synth:in"), static_cast<long>(outs.size()));
  ASSERT_LT(position(outs, "vmx-second:in"), static_cast<long>(outs.size()));
  EXPECT_LT(position(outs, "vmx-second:in"), position(outs, "vmx-synth:in"));  // by client name
  EXPECT_LT(position(ins, "vmx-synth:out"), static_cast<long>(ins.size()));
  EXPECT_EQ(position(outs, "vmx-synth:out"), static_cast<long>(outs.size()));  // an output port is no output device
  for (const auto& n : outs) EXPECT_NE(n.rfind("Velmorax:", 0), 0u) << n;
  for (const auto& n : ins) EXPECT_NE(n.rfind("Velmorax:", 0), 0u) << n;
}

TEST_F(JackMidi, LongMessagesArriveByteForByteAndNeverFasterThanThePace) {
  OpenOutput();
  for (const std::size_t size : kSizes) {
    SCOPED_TRACE("message of " + std::to_string(size) + " bytes");
    const Bytes message = MakeSysEx(size, static_cast<std::uint8_t>(size));
    std::vector<char> block(message.begin(), message.end());
    MIDIHDR h;
    h.lpData = block.data();
    h.dwBufferLength = static_cast<DWORD>(block.size());
    ASSERT_EQ(midiOutPrepareHeader(m_out, &h, sizeof h), MMSYSERR_NOERROR);
    const std::size_t before = m_synth->ReceivedCount();
    const auto call = Steady::now();
    ASSERT_EQ(midiOutLongMsg(m_out, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitDone(h, 20s));
    EXPECT_EQ(h.dwFlags.load() & MHDR_FAILED, 0u);
    EXPECT_EQ(midiOutUnprepareHeader(m_out, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_TRUE(m_synth->WaitReceived(before + size, 10s))
        << m_synth->ReceivedCount() - before << " arrived; " << m_synth->Error();
    const Bytes all = m_synth->Received();
    EXPECT_TRUE(Bytes(all.begin() + static_cast<long>(before), all.end()) == message);
    ExpectNoFasterThan(m_synth->Events(), before, call, kTestRate);
  }
}

// Unpaced, a dump outruns the port: the output's ring fills many times over
// and the writer waits for room each time, and every cycle's events fill the
// port (under PipeWire, what it hands them on in). Sent as SendFile sends it
// (256-byte blocks, each awaited), it still arrives whole, every message in an
// event of its own, and the last block's wait ends.
TEST_F(JackMidi, AnUnpacedDumpManyTimesTheOutputRingArrivesWholeOneMessageAnEvent) {
  setenv("VELMORAX_MIDI_RATE", "0", 1);  // read at open
  OpenOutput();
  Bytes dump;
  for (std::size_t k = 0; k < 100000; ++k) {
    const Bytes m = MakeSysEx(6, static_cast<std::uint8_t>(k));
    dump.insert(dump.end(), m.begin(), m.end());
  }
  std::vector<char> block(256);
  for (std::size_t at = 0; at < dump.size(); at += block.size()) {
    const std::size_t n = std::min(block.size(), dump.size() - at);
    std::memcpy(block.data(), dump.data() + at, n);
    MIDIHDR h;
    h.lpData = block.data();
    h.dwBufferLength = static_cast<DWORD>(n);
    ASSERT_EQ(midiOutPrepareHeader(m_out, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutLongMsg(m_out, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitDone(h, 20s)) << "the block at " << at << " was never done";
    ASSERT_EQ(h.dwFlags.load() & MHDR_FAILED, 0u) << "the block at " << at << " failed";
    midiOutUnprepareHeader(m_out, &h, sizeof h);
  }
  ASSERT_TRUE(m_synth->WaitReceived(dump.size(), 20s))
      << m_synth->ReceivedCount() << " of " << dump.size() << " arrived; " << m_synth->Error();
  EXPECT_TRUE(m_synth->Received() == dump);
  std::size_t notWhole = 0;
  for (const auto& e : m_synth->Events()) notWhole += e.bytes.size() != 6 || e.bytes.front() != 0xF0;
  EXPECT_EQ(notWhole, 0u) << "events that were not one message each";
}

TEST_F(JackMidi, TheDefaultPaceIsTheCables) {
  unsetenv("VELMORAX_MIDI_RATE");  // read at open: the cable's 3125 bytes a second
  OpenOutput();
  const Bytes message = MakeSysEx(400);
  std::vector<char> block(message.begin(), message.end());
  MIDIHDR h;
  h.lpData = block.data();
  h.dwBufferLength = static_cast<DWORD>(block.size());
  ASSERT_EQ(midiOutPrepareHeader(m_out, &h, sizeof h), MMSYSERR_NOERROR);
  const auto call = Steady::now();
  ASSERT_EQ(midiOutLongMsg(m_out, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_TRUE(WaitDone(h, 10s));
  ASSERT_TRUE(m_synth->WaitReceived(message.size(), 5s));
  EXPECT_TRUE(m_synth->Received() == message);
  ExpectNoFasterThan(m_synth->Events(), 0, call, 3125);
  midiOutUnprepareHeader(m_out, &h, sizeof h);
}

TEST_F(JackMidi, DumpsFromTheInstrumentArriveInQueuedBlocksWithRealTimeBytesRemoved) {
  OpenInput();
  struct Case {
    const char* what;
    JackInstrument::SendOptions options;
  };
  JackInstrument::SendOptions inside;  // F8 inside the pieces
  JackInstrument::SendOptions apart;
  apart.realtimeAsEvents = true;  // F8 as events of their own, between the pieces
  JackInstrument::SendOptions wholeEvents;
  wholeEvents.eventBytes = 8192;  // short dumps as one event each
  for (const Case& c : {Case{"real time inside events", inside}, Case{"real time as events", apart},
                        Case{"whole messages as events", wholeEvents}}) {
    SCOPED_TRACE(c.what);
    Bytes expected, sent;
    for (const std::size_t size : kSizes) {
      const Bytes m = MakeSysEx(size, static_cast<std::uint8_t>(size + 1));
      expected.insert(expected.end(), m.begin(), m.end());
      const Bytes withClock = WithRealtime(m, 97);
      sent.insert(sent.end(), withClock.begin(), withClock.end());
    }
    const std::size_t before = m_synth->SentCount();
    m_synth->Send(sent, c.options);
    Bytes got;
    std::vector<std::size_t> blockSizes;
    ASSERT_EQ(Collect(expected.size(), got, blockSizes), MMSYSERR_NOERROR);
    ASSERT_EQ(got.size(), expected.size()) << "the instrument sent " << m_synth->SentCount() - before << " of "
                                           << sent.size() << " bytes; " << m_synth->Error();
    EXPECT_TRUE(got == expected);
    for (std::size_t b : blockSizes) EXPECT_LE(b, 1024u);
  }
  EXPECT_EQ(midiInGetLostBytes(m_in), 0u);
}

TEST_F(JackMidi, InstrumentVanishingDuringASendFailsTheBlockInsteadOfHanging) {
  OpenOutput();
  const Bytes message = MakeSysEx(100 * 1024);
  std::vector<char> block(message.begin(), message.end());
  MIDIHDR h;
  h.lpData = block.data();
  h.dwBufferLength = static_cast<DWORD>(block.size());
  ASSERT_EQ(midiOutPrepareHeader(m_out, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(midiOutLongMsg(m_out, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_TRUE(m_synth->WaitReceived(8 * 1024, 10s));
  m_synth->Vanish();
  ASSERT_TRUE(WaitDone(h, 10s)) << "the send hangs after the instrument vanished";
  EXPECT_NE(h.dwFlags.load() & MHDR_FAILED, 0u);
  EXPECT_LT(h.dwBytesRecorded, message.size());
  midiOutUnprepareHeader(m_out, &h, sizeof h);

  MIDIHDR next;
  next.lpData = block.data();
  next.dwBufferLength = 2;
  const MMRESULT prepared = midiOutPrepareHeader(m_out, &next, sizeof next);
  const MMRESULT sent = prepared ? prepared : midiOutLongMsg(m_out, &next, sizeof next);
  EXPECT_EQ(sent, MIDIERR_DISCONNECTED);
  if (!prepared) {
    WaitDone(next, 5s);
    midiOutUnprepareHeader(m_out, &next, sizeof next);
  }
  char text[128];
  ASSERT_EQ(midiOutGetErrorText(sent, text, sizeof text), MMSYSERR_NOERROR);
  EXPECT_GT(std::strlen(text), 0u);
}

TEST_F(JackMidi, InstrumentVanishingDuringADumpEndsReceptionWithAnError) {
  OpenInput();
  // The first 5000 bytes of a long message: four full blocks and a partly filled fifth.
  const Bytes message = MakeSysEx(20000);
  m_synth->Send(Bytes(message.begin(), message.begin() + 5000));
  // Sent in a process cycle, they reach our port, downstream, in that same cycle.
  ASSERT_TRUE(m_synth->WaitSent(5000, 5s));
  m_synth->Vanish();
  Bytes got;
  std::vector<std::size_t> blockSizes;
  const MMRESULT r = Collect(5000, got, blockSizes, 10s);
  EXPECT_EQ(r, MIDIERR_DISCONNECTED) << "reception went on as if the instrument were there";
  EXPECT_TRUE(got == Bytes(message.begin(), message.begin() + 5000)) << got.size() << " bytes came";
}

// A connection just made shows in our view of the graph only after the
// server's next cycles; a send at once must not take that for a port gone.
// Run it on a busy machine: that is where the gap is wide.
TEST_F(JackMidi, AFreshlyOpenedOutputSendsAtOnceAHundredTimesInARow) {
  const Bytes m = MakeSysEx(2, 1);
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    OpenOutput();
    MIDIHDR h;
    h.lpData = reinterpret_cast<char*>(const_cast<std::uint8_t*>(m.data()));
    h.dwBufferLength = static_cast<DWORD>(m.size());
    ASSERT_EQ(midiOutPrepareHeader(m_out, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutLongMsg(m_out, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitDone(h, 10s));
    ASSERT_EQ(h.dwFlags.load() & MHDR_FAILED, 0u) << "a port that is there taken for gone";
    midiOutUnprepareHeader(m_out, &h, sizeof h);
    midiOutClose(m_out);
    m_out = 0;
  }
  EXPECT_TRUE(m_synth->WaitReceived(100 * m.size(), 10s));
}

}  // namespace
