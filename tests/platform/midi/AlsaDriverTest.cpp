// The ALSA sequencer driver through the MIDI functions, over a scripted
// sequencer (this machine has no /dev/snd): the device list, how blocks and
// short messages become events, back-pressure, input assembly, overruns, and
// ports that go away.
#if defined(VMX_SYSTEM_MIDI)

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/midi/Driver.h"
#include "platform/midi/MidiTesting.h"
#include "platform/midi/alsa/AlsaDriver.h"
#include "platform/midi/alsa/AlsaEvents.h"
#include "tests/platform/midi/support/MidiPorts.h"

namespace vmx::test {
namespace {

using namespace std::chrono_literals;
using midi::SeqAddress;
using midi::SeqPortInfo;

constexpr int kUs = 128;  // the client number the fake sequencer gives us
// A port needs both the plain and the subscription bit for a direction to be offered; the Keyboard
// port below has only the plain one and is not listed.
constexpr unsigned kRW = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_READ |
                         SND_SEQ_PORT_CAP_SUBS_WRITE;

// What the scripted sequencer saw and what it will deliver, shared with the test.
struct SeqScript {
  // Held while the test and the driver's threads touch the lists and flags below. SetUp fills
  // ports without it, since no driver exists yet.
  std::mutex mutex;
  // Shared by the reader waiting for events and by tests waiting for the reader or for output,
  // hence notify_all: waking just one waiter could pick one whose condition still fails.
  std::condition_variable changed;
  std::vector<SeqPortInfo> ports;
  // The driver makes a port for announcements first, which takes 0, so the first device opened
  // gets 1 and the next 2. Tests compare against these numbers.
  int nextPort = 0;
  std::vector<int> deleted;
  std::vector<std::pair<SeqAddress, SeqAddress>> subscribed, unsubscribed;
  // Each call of Output uses up one entry, and with the list empty it takes whatever comes.
  std::deque<int> outputRefusals;  // results of Output before it takes an event (0: takes it)
  struct Sent {
    snd_seq_event_t ev;
    Bytes data;  // a variable-length event's bytes
  };
  std::vector<Sent> sent;
  struct Incoming {
    // What Input returns for this entry: 1 hands over the event, any other value is returned alone
    // and ev is not delivered.
    int result = 1;
    snd_seq_event_t ev{};
    Bytes data;
  };
  std::deque<Incoming> incoming;
  bool readerWaiting = false;
  bool woken = false;
  // The newest port that others may write to by subscription. SysEx and Event send to it, so a
  // test opens its input before it delivers anything.
  int lastInputPort = -1;

  void Deliver(Incoming in) {
    std::lock_guard lock(mutex);
    incoming.push_back(std::move(in));
    changed.notify_all();
  }
  // The event's data pointer is left unset here, because the bytes still move through the queue;
  // Input fills it in once they have come to rest.
  void SysEx(const Bytes& bytes) {
    Incoming in;
    snd_seq_ev_clear(&in.ev);
    in.ev.type = SND_SEQ_EVENT_SYSEX;
    in.ev.flags = SND_SEQ_EVENT_LENGTH_VARIABLE;
    in.ev.source = {20, 0};
    in.ev.dest = {kUs, static_cast<unsigned char>(lastInputPort)};
    in.data = bytes;
    Deliver(std::move(in));
  }
  // The event's data stays zero. This is enough for events the input is expected to drop, where
  // the type alone matters.
  void Event(snd_seq_event_type_t type, snd_seq_addr_t source = {20, 0}) {
    Incoming in;
    snd_seq_ev_clear(&in.ev);
    in.ev.type = type;
    in.ev.source = source;
    in.ev.dest = {kUs, static_cast<unsigned char>(lastInputPort)};
    Deliver(std::move(in));
  }
  // Port 0 is the driver's own announcement port. The port or client that went away is named in
  // the data, not in the source, which is the system's announcer.
  void Announce(snd_seq_event_type_t type, snd_seq_addr_t what) {
    Incoming in;
    snd_seq_ev_clear(&in.ev);
    in.ev.type = type;
    in.ev.source = {SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE};
    in.ev.dest = {kUs, 0};
    in.ev.data.addr = what;
    Deliver(std::move(in));
  }
  // ALSA reports an overrun of the client's input pool as -ENOSPC in place of an event, so this
  // entry has no data.
  void Overrun() {
    Incoming in;
    in.result = -ENOSPC;
    Deliver(std::move(in));
  }
  // Returns once the driver's reader has taken everything delivered so far.
  void WaitTaken() {
    std::unique_lock lock(mutex);
    // An empty queue is not enough, as the reader may still be working on the event it took. Input
    // clears readerWaiting under the same lock as it takes an event, so both hold together only
    // when the reader has come back for more.
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return incoming.empty() && readerWaiting; }));
  }
  std::vector<Sent> SentEvents() {
    std::lock_guard lock(mutex);
    return sent;
  }
  // Waits (with a deadline) until n events were sent.
  std::vector<Sent> WaitSent(std::size_t n) {
    std::unique_lock lock(mutex);
    // At the deadline whatever was sent is returned, so the caller has to check the count.
    changed.wait_for(lock, 10s, [&] { return sent.size() >= n; });
    return sent;
  }
};

// Stands in for the kernel's sequencer. It keeps little of its own: calls from the driver are
// noted in the shared script or answered from it, and the shared pointer keeps the script alive
// for both the driver and the test.
class ScriptedSeq final : public midi::Seq {
 public:
  explicit ScriptedSeq(std::shared_ptr<SeqScript> s) : m_s(std::move(s)) {}
  int ClientId() override { return kUs; }
  std::vector<SeqPortInfo> Ports() override {
    std::lock_guard lock(m_s->mutex);
    return m_s->ports;
  }
  int CreatePort(const char*, unsigned capability) override {
    std::lock_guard lock(m_s->mutex);
    const int port = m_s->nextPort++;
    // Others write into such a port, which makes it an input from the driver's side.
    if (capability & SND_SEQ_PORT_CAP_SUBS_WRITE) m_s->lastInputPort = port;
    return port;
  }
  void DeletePort(int port) override {
    std::lock_guard lock(m_s->mutex);
    m_s->deleted.push_back(port);
  }
  int Subscribe(SeqAddress sender, SeqAddress dest) override {
    std::lock_guard lock(m_s->mutex);
    m_s->subscribed.push_back({sender, dest});
    return 0;
  }
  void Unsubscribe(SeqAddress sender, SeqAddress dest) override {
    std::lock_guard lock(m_s->mutex);
    m_s->unsubscribed.push_back({sender, dest});
  }
  int Output(snd_seq_event_t& ev) override {
    std::lock_guard lock(m_s->mutex);
    // A refusal returns before the event is recorded, so a refused event shows up in sent only if
    // the driver offers it again. An entry of 0 lets this one through and so puts off the refusals
    // behind it.
    if (!m_s->outputRefusals.empty()) {
      const int r = m_s->outputRefusals.front();
      m_s->outputRefusals.pop_front();
      if (r != 0) return r;
    }
    SeqScript::Sent sent{ev, {}};
    if ((ev.flags & SND_SEQ_EVENT_LENGTH_MASK) == SND_SEQ_EVENT_LENGTH_VARIABLE) {
      const auto* p = static_cast<const BYTE*>(ev.data.ext.ptr);
      // The bytes are copied during the call, since the event itself holds only a pointer to them.
      sent.data.assign(p, p + ev.data.ext.len);
      sent.ev.data.ext.ptr = nullptr;  // the driver's buffer is gone after the call
    }
    m_s->sent.push_back(std::move(sent));
    m_s->changed.notify_all();
    return 0;
  }
  int Input(snd_seq_event_t** ev, std::chrono::milliseconds wait) override {
    std::unique_lock lock(m_s->mutex);
    m_s->readerWaiting = true;
    m_s->changed.notify_all();
    // The flag makes a Wake count even if it comes before the wait begins; a bare notification
    // would be lost then.
    m_s->changed.wait_for(lock, wait, [&] { return !m_s->incoming.empty() || m_s->woken; });
    m_s->readerWaiting = false;
    m_s->woken = false;
    // Nothing arrived: the time ran out or Wake ended the wait, and the driver is told 0 for both.
    if (m_s->incoming.empty()) return 0;
    // Kept in a member because the caller gets a pointer into it, which has to stay good until the
    // next Input.
    m_current = std::move(m_s->incoming.front());
    m_s->incoming.pop_front();
    if (m_current.result != 1) return m_current.result;
    if (m_current.ev.type == SND_SEQ_EVENT_SYSEX) {
      // Only now is the address of the bytes final, after the last move.
      m_current.ev.data.ext.len = static_cast<unsigned>(m_current.data.size());
      m_current.ev.data.ext.ptr = m_current.data.data();
    }
    *ev = &m_current.ev;
    return 1;
  }
  void Wake() override {
    std::lock_guard lock(m_s->mutex);
    m_s->woken = true;
    m_s->changed.notify_all();
  }

 private:
  std::shared_ptr<SeqScript> m_s;
  SeqScript::Incoming m_current;
};

SeqPortInfo Port(int client, int port, std::string clientName, std::string portName, unsigned caps) {
  return {{client, port}, std::move(clientName), std::move(portName), caps};
}

class AlsaDriver : public MidiTest {
 protected:
  void SetUp() override {
    MidiTest::SetUp();
    ::setenv("VELMORAX_BUILTIN_MIDI", "0", 1);
    script = std::make_shared<SeqScript>();
    // Five of these can be outputs and four inputs, as FLUID Synth only receives. The system's
    // ports, the one without subscription, the one marked NO_EXPORT and our own are left out.
    script->ports = {
        Port(0, 0, "System", "Timer", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ),
        Port(0, 1, "System", "Announce", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ),
        Port(24, 0, "USB MIDI Interface", "USB MIDI Interface MIDI 1", kRW),  // listed out of order
        Port(14, 0, "Midi Through", "Midi Through Port-0", kRW),
        Port(20, 0, "UM-ONE", "UM-ONE MIDI 1", kRW),
        Port(28, 0, "USB MIDI Interface", "USB MIDI Interface MIDI 1", kRW),  // its twin
        Port(129, 0, "FLUID Synth (4242)", "Synth input port (4242:0)",
             SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE),
        Port(130, 0, "Keyboard", "Keys", SND_SEQ_PORT_CAP_READ),  // no subscription allowed
        Port(131, 0, "Hidden", "Private", kRW | SND_SEQ_PORT_CAP_NO_EXPORT),
        Port(kUs, 5, "Velmorax", "Velmorax out", kRW),  // our own
    };
    midi::InstallSystemDriver(midi::MakeAlsaDriver(std::make_unique<ScriptedSeq>(script)));
    ASSERT_EQ(midiOutGetNumDevs(), 5u);
  }

  // Opens the UM-ONE (20:0), the second output and input device.
  HMIDIOUT OpenUmOne() {
    HMIDIOUT out = 0;
    // Looked up by name, so the tests do not depend on the device's place in the list.
    EXPECT_EQ(midiOutOpen(&out, static_cast<UINT>(FindOut("UM-ONE MIDI 1")), 0, 0, 0), MMSYSERR_NOERROR);
    return out;
  }
  HMIDIIN OpenUmOneIn() {
    HMIDIIN in = 0;
    EXPECT_EQ(midiInOpen(&in, static_cast<UINT>(FindIn("UM-ONE MIDI 1")), 0, 0, 0), MMSYSERR_NOERROR);
    return in;
  }

  std::shared_ptr<SeqScript> script;
};

TEST_F(AlsaDriver, ListsOtherClientsSubscribablePortsByClientAndPortNamedAsTheSystemDoes) {
  // The port name stands alone if it begins with the client's name, otherwise the client's name
  // goes in front. Twins get their address added. Long names are shortened in the middle to 31
  // characters: 11, the ellipsis, 12, and 7 for the address with its space.
  EXPECT_EQ(OutNames(), (std::vector<std::string>{
                            "Midi Through Port-0",
                            "UM-ONE MIDI 1",
                            "USB MIDI In…rface MIDI 1 [24:0]",
                            "USB MIDI In…rface MIDI 1 [28:0]",
                            "FLUID Synth (42…t port (4242:0)",
                        }));
  EXPECT_EQ(InNames(), (std::vector<std::string>{
                           "Midi Through Port-0",
                           "UM-ONE MIDI 1",
                           "USB MIDI In…rface MIDI 1 [24:0]",
                           "USB MIDI In…rface MIDI 1 [28:0]",
                       }));
}

TEST_F(AlsaDriver, OpeningSubscribesOurOwnPortAndClosingUnsubscribes) {
  HMIDIOUT out = OpenUmOne();
  HMIDIIN in = OpenUmOneIn();
  {
    // The lock is given up before the devices are closed: closing calls Unsubscribe and
    // DeletePort, which take the same mutex and would wait forever.
    std::lock_guard lock(script->mutex);
    ASSERT_EQ(script->subscribed.size(), 3u);  // the system's announcements, then ours
    // The sender comes first in a pair, so an output runs from our port to the device and an input
    // the other way.
    EXPECT_EQ(script->subscribed[1], (std::pair<SeqAddress, SeqAddress>{{kUs, 1}, {20, 0}}));
    EXPECT_EQ(script->subscribed[2], (std::pair<SeqAddress, SeqAddress>{{20, 0}, {kUs, 2}}));
  }
  midiOutClose(out);
  midiInClose(in);
  std::lock_guard lock(script->mutex);
  EXPECT_EQ(script->unsubscribed, (std::vector<std::pair<SeqAddress, SeqAddress>>{{{kUs, 1}, {20, 0}},
                                                                                 {{20, 0}, {kUs, 2}}}));
  EXPECT_EQ(script->deleted, (std::vector<int>{1, 2}));
}

TEST_F(AlsaDriver, BlocksBecomeSysExEventsOfAtMost256BytesCutAtEveryMessageEdge) {
  HMIDIOUT out = OpenUmOne();
  // The end of a 300-byte message and the start of the next in one block, then the rest.
  const Bytes a = SysEx(300, 1), b = SysEx(500, 2);
  // The first block has 600 bytes, all 300 of a and 300 of b; the second has the 200 left of b.
  Bytes first(a.begin(), a.end());
  first.insert(first.end(), b.begin(), b.begin() + 300);
  const Bytes second(b.begin() + 300, b.end());
  EXPECT_EQ(SendBlock(out, first), MHDR_DONE);
  EXPECT_EQ(SendBlock(out, second), MHDR_DONE);
  Bytes joined;
  std::vector<std::size_t> sizes;
  for (const auto& s : script->SentEvents()) {
    EXPECT_EQ(s.ev.type, SND_SEQ_EVENT_SYSEX);
    EXPECT_EQ(s.ev.source.port, 1);
    // The event goes to whoever is subscribed to our port rather than to 20:0 by name, and past
    // the queues, so it is not scheduled for later.
    EXPECT_EQ(s.ev.dest.client, SND_SEQ_ADDRESS_SUBSCRIBERS);
    EXPECT_EQ(s.ev.queue, SND_SEQ_QUEUE_DIRECT);
    ASSERT_FALSE(s.data.empty());
    for (std::size_t i = 0; i < s.data.size(); ++i) {
      if (s.data[i] == 0xF0) {
        EXPECT_EQ(i, 0u) << "a message starts inside an event";
      }
      if (s.data[i] == 0xF7) {
        EXPECT_EQ(i + 1, s.data.size()) << "an event goes on after a message's end";
      }
    }
    sizes.push_back(s.data.size());
    joined.insert(joined.end(), s.data.begin(), s.data.end());
  }
  // The pump hands on 256-byte pieces; each is cut again at F7 and F0.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{256, 44, 212, 88, 200}));
  Bytes all = a;
  all.insert(all.end(), b.begin(), b.end());
  EXPECT_TRUE(joined == all);
  midiOutClose(out);
}

TEST_F(AlsaDriver, AReceiverWithNoRoomIsWaitedForAndGetsEveryEventOnce) {
  // Two messages in one block, so two events; room lacking from the start,
  // or running out after the first event. Unpaced, so the sender's own
  // thread meets the refusal and the pump's thread takes over.
  ::setenv("VELMORAX_MIDI_RATE", "0", 1);
  // Both -EAGAIN and -ENOMEM mean no room for now, not a failure. The leading 0 in the second case
  // lets the first event pass, so the block is stopped halfway and must go on with the second
  // event.
  const std::deque<int> cases[] = {{-EAGAIN, -ENOMEM, -EAGAIN}, {0, -EAGAIN, -EAGAIN}};
  const Bytes a = SysEx(100, 3), b = SysEx(60, 4);
  Bytes block(a.begin(), a.end());
  block.insert(block.end(), b.begin(), b.end());
  for (const auto& refusals : cases) {
    HMIDIOUT out = OpenUmOne();
    {
      std::lock_guard lock(script->mutex);
      // The script outlives the loop, so events of the earlier case have to go before these are
      // counted.
      script->sent.clear();
      script->outputRefusals = refusals;
    }
    EXPECT_EQ(SendBlock(out, block), MHDR_DONE);
    const auto sent = script->SentEvents();
    // Exactly two: a lost event would leave one, and starting the block over after a refusal would
    // give three.
    ASSERT_EQ(sent.size(), 2u) << "refusals begin with " << refusals.front();
    EXPECT_TRUE(sent[0].data == a);
    EXPECT_TRUE(sent[1].data == b);
    midiOutClose(out);
  }
}

// A receiver that never makes room: closing the output does not wait out the
// stall limit, it ends the blocked write and fails the block.
TEST_F(AlsaDriver, ClosingAnOutputEndsAWriteBlockedOnAFullReceiver) {
  HMIDIOUT out = OpenUmOne();
  {
    std::lock_guard lock(script->mutex);
    script->outputRefusals.assign(100000, -EAGAIN);
  }
  const Bytes m = SysEx(100, 3);
  // The header and the bytes in m belong to the driver from midiOutLongMsg until the block is
  // marked done, so both have to live past midiOutClose.
  MIDIHDR h;
  h.lpData = reinterpret_cast<char*>(const_cast<BYTE*>(m.data()));
  h.dwBufferLength = static_cast<DWORD>(m.size());
  ASSERT_EQ(midiOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(midiOutLongMsg(out, &h, sizeof h), MMSYSERR_NOERROR);
  // The write is waiting once the receiver has refused it.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
    // The lock ends with the loop body, before the sleep; held through it, it would keep Output
    // from running. A count below 100000 shows that Output was called and refused.
    std::lock_guard lock(script->mutex);
    if (script->outputRefusals.size() < 100000) break;
  }
  const auto start = std::chrono::steady_clock::now();
  midiOutClose(out);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
  // Both bits are needed: done gives the block back to its owner, failed says that it was not
  // fully sent.
  EXPECT_EQ(h.dwFlags.load() & (MHDR_DONE | MHDR_FAILED), MHDR_DONE | MHDR_FAILED);
}

TEST_F(AlsaDriver, AnOutputWhosePortIsGoneFailsItsBlockAndLaterCalls) {
  HMIDIOUT out = OpenUmOne();
  struct Case {
    const char* what;
    std::function<void()> cause;
  };
  // Each case needs a fresh connection; the first two go away by announcement.
  for (const Case& c : {Case{"port exit", [&] { script->Announce(SND_SEQ_EVENT_PORT_EXIT, {20, 0}); }},
                        Case{"client exit", [&] { script->Announce(SND_SEQ_EVENT_CLIENT_EXIT, {20, 0}); }},
                        Case{"refused write", [&] {
                               std::lock_guard lock(script->mutex);
                               // Unlike -EAGAIN this is final: the driver is expected to give up
                               // the connection, not to try again.
                               script->outputRefusals = {-ENOENT};
                             }}}) {
    SCOPED_TRACE(c.what);
    c.cause();
    // An announcement must be worked through before the block goes out, or the write could still
    // succeed. The refused write delivers nothing, so there this only waits for an idle reader.
    script->WaitTaken();
    EXPECT_EQ(SendBlock(out, SysEx(10, 4)), MHDR_DONE | MHDR_FAILED);
    MIDIHDR h;
    char data[2] = {char(0xF0), char(0xF7)};
    h.lpData = data;
    h.dwBufferLength = 2;
    const MMRESULT prepared = midiOutPrepareHeader(out, &h, sizeof h);
    // The disconnection may be reported by either call, so the first error counts.
    EXPECT_EQ(prepared ? prepared : midiOutLongMsg(out, &h, sizeof h), MIDIERR_DISCONNECTED);
    midiOutClose(out);
    // Opening works again because the script still lists 20:0; only the old connection was lost.
    out = OpenUmOne();
  }
  midiOutClose(out);
}

TEST_F(AlsaDriver, ShortMessagesGoAsSequencerEventsOfTheirKind) {
  HMIDIOUT out = OpenUmOne();
  // The status is the lowest byte: 0x91 is a note-on for channel 1, then note 0x40 and velocity
  // 0x7F.
  EXPECT_EQ(midiOutShortMsg(out, 0x7F4091), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutShortMsg(out, 0xF4), MMSYSERR_NOERROR);  // no event type: its byte as it is
  const auto sent = script->WaitSent(2);
  midiOutClose(out);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].ev.type, SND_SEQ_EVENT_NOTEON);
  EXPECT_EQ(sent[0].ev.data.note.channel, 1);
  EXPECT_EQ(sent[0].ev.data.note.note, 0x40);
  EXPECT_EQ(sent[0].ev.data.note.velocity, 0x7F);
  EXPECT_EQ(sent[1].ev.type, SND_SEQ_EVENT_SYSEX);
  EXPECT_TRUE(sent[1].data == Bytes{0xF4});
}

TEST(AlsaEvents, EncodesEveryKindOfShortMessage) {
  struct Row {
    Bytes message;
    int type;
    int channel;
    int param;  // note, controller
    int value;  // velocity, value
  };
  // Two data bytes make 14 bits, the low seven first. Pitch bend is taken from its centre 8192, so
  // 00 40 gives 0 and 7F 7F gives 16383 - 8192 = 8191. Song position 01 02 is 1 + 2 * 128 = 0x101.
  // A note-on with velocity 0 stays a note-on.
  const Row rows[] = {
      {{0x80, 0x3C, 0x40}, SND_SEQ_EVENT_NOTEOFF, 0, 0x3C, 0x40},
      {{0x9F, 0x3C, 0x00}, SND_SEQ_EVENT_NOTEON, 15, 0x3C, 0},
      {{0xA2, 0x3C, 0x11}, SND_SEQ_EVENT_KEYPRESS, 2, 0x3C, 0x11},
      {{0xB3, 0x07, 0x64}, SND_SEQ_EVENT_CONTROLLER, 3, 7, 0x64},
      {{0xC4, 0x05}, SND_SEQ_EVENT_PGMCHANGE, 4, 0, 5},
      {{0xD5, 0x33}, SND_SEQ_EVENT_CHANPRESS, 5, 0, 0x33},
      {{0xE6, 0x00, 0x40}, SND_SEQ_EVENT_PITCHBEND, 6, 0, 0},
      {{0xE6, 0x7F, 0x7F}, SND_SEQ_EVENT_PITCHBEND, 6, 0, 8191},
      {{0xE6, 0x00, 0x00}, SND_SEQ_EVENT_PITCHBEND, 6, 0, -8192},
      {{0xF2, 0x01, 0x02}, SND_SEQ_EVENT_SONGPOS, 0, 0, 0x101},
      {{0xF3, 0x09}, SND_SEQ_EVENT_SONGSEL, 0, 0, 9},
      {{0xF6}, SND_SEQ_EVENT_TUNE_REQUEST, 0, 0, 0},
      {{0xF8}, SND_SEQ_EVENT_CLOCK, 0, 0, 0},
      {{0xFC}, SND_SEQ_EVENT_STOP, 0, 0, 0},
      {{0xFF}, SND_SEQ_EVENT_RESET, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.message));
    snd_seq_event_t ev;
    // Fields the encoder leaves alone are then zero, which is what the rows expect where a message
    // has no such value.
    snd_seq_ev_clear(&ev);
    ASSERT_TRUE(midi::EncodeShortMessage(r.message, ev));
    EXPECT_EQ(ev.type, r.type);
    EXPECT_EQ(ev.flags & SND_SEQ_EVENT_LENGTH_MASK, SND_SEQ_EVENT_LENGTH_FIXED);
    if (r.type == SND_SEQ_EVENT_NOTEON || r.type == SND_SEQ_EVENT_NOTEOFF || r.type == SND_SEQ_EVENT_KEYPRESS) {
      EXPECT_EQ(ev.data.note.channel, r.channel);
      EXPECT_EQ(ev.data.note.note, r.param);
      EXPECT_EQ(ev.data.note.velocity, r.value);
    } else if (r.type >= SND_SEQ_EVENT_CONTROLLER && r.type <= SND_SEQ_EVENT_SONGSEL) {
      // The range leans on the order of ALSA's event numbers, which puts the controller kinds and
      // the song messages between these two. Clock, stop, reset and tune request lie outside it
      // and are checked by type alone.
      EXPECT_EQ(ev.data.control.channel, r.channel);
      EXPECT_EQ(static_cast<int>(ev.data.control.param), r.param);
      EXPECT_EQ(ev.data.control.value, r.value);
    }
  }
  snd_seq_event_t ev;
  // These status bytes have no event type, so the encoder says no; the driver then sends the byte
  // as a SysEx event, as the test before shows for 0xF4.
  for (const BYTE undefined : {0xF4, 0xF5, 0xFD}) EXPECT_FALSE(midi::EncodeShortMessage(Bytes{undefined}, ev));
}

TEST_F(AlsaDriver, InputIsAssembledFromSysExEventsWithChannelAndRealTimeEventsDropped) {
  HMIDIIN in = OpenUmOneIn();
  {
    // The inner scope ends the blocks before midiInClose, while the handle they were made with is
    // still open.
    InputBlocks blocks(in, 8, 1024);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    const Bytes dump = SysEx(1500, 5), small = SysEx(20, 6);
    // As the kernel's MIDI driver delivers them: chunks of 256, a clock tick
    // between two of them, a note between the messages.
    for (std::size_t at = 0; at < dump.size(); at += 256) {
      // 1500 bytes make five chunks of 256 and one of 220. The clock ticks between them must not
      // break the message, as real-time messages may come inside a SysEx.
      script->SysEx(Bytes(dump.begin() + at, dump.begin() + std::min(at + 256, dump.size())));
      script->Event(SND_SEQ_EVENT_CLOCK);
    }
    script->Event(SND_SEQ_EVENT_NOTEON);
    script->SysEx(small);
    // The blocks hold 1024 bytes, so the message comes as 1024 and 476, and the small one starts a
    // block of its own.
    EXPECT_TRUE(blocks.Next() == Bytes(dump.begin(), dump.begin() + 1024));
    EXPECT_TRUE(blocks.Next() == Bytes(dump.begin() + 1024, dump.end()));
    EXPECT_TRUE(blocks.Next() == small);

    // A note in the middle of a message ends it there, as on the cable.
    const Bytes cut = SysEx(40, 7);
    script->SysEx(Bytes(cut.begin(), cut.begin() + 10));
    script->Event(SND_SEQ_EVENT_CONTROLLER);
    // These 30 bytes do not begin with F0 and belong to no message any more, so they are dropped,
    // yet the count of lost bytes stays 0.
    script->SysEx(Bytes(cut.begin() + 10, cut.end()));
    script->SysEx(small);
    EXPECT_TRUE(blocks.Next() == Bytes(cut.begin(), cut.begin() + 10));
    EXPECT_TRUE(blocks.Next() == small);
    EXPECT_EQ(midiInGetLostBytes(in), 0u);
  }
  midiInClose(in);
}

TEST_F(AlsaDriver, AnOverrunOfOurInputPoolIsCountedAndCutsTheMessageUnderWay) {
  HMIDIIN in = OpenUmOneIn();
  {
    InputBlocks blocks(in, 4, 1024);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    // The kernel empties our pool at an overrun: what still comes of the
    // message is its tail, which must not be joined to its head.
    const Bytes cut = SysEx(600, 7), m = SysEx(30, 8);
    script->SysEx(Bytes(cut.begin(), cut.begin() + 256));
    script->Overrun();
    // Bytes 256 to 511 are the ones that vanished. Without the cut, the head and this tail would
    // pass for one whole message.
    script->SysEx(Bytes(cut.begin() + 512, cut.end()));
    script->SysEx(m);
    // The head is handed back as a short block, without an F7 at its end.
    EXPECT_TRUE(blocks.Next() == Bytes(cut.begin(), cut.begin() + 256));
    EXPECT_TRUE(blocks.Next() == m);
    // The kernel does not say what the overrun cost; the tail dropped is known.
    EXPECT_EQ(midiInGetOverruns(in), 1u);
    // 600 - 512 = 88, the tail that arrived and was dropped; the 256 bytes gone in the overrun are
    // not in the count.
    EXPECT_EQ(midiInGetLostBytes(in), cut.size() - 512);
  }
  midiInClose(in);
}

TEST_F(AlsaDriver, AnInputWhosePortGoesAwayHandsBackWhatCameAndRefusesMoreBlocks) {
  HMIDIIN in = OpenUmOneIn();
  {
    InputBlocks blocks(in, 4, 1024);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    const Bytes m = SysEx(3000, 9);
    script->SysEx(Bytes(m.begin(), m.begin() + 1500));
    script->Announce(SND_SEQ_EVENT_PORT_EXIT, {20, 0});
    EXPECT_TRUE(blocks.Next(false) == Bytes(m.begin(), m.begin() + 1024));
    // The second block holds only 476 bytes and no end of message; the port's exit hands it back,
    // as nothing more can fill it.
    EXPECT_TRUE(blocks.Next(false) == Bytes(m.begin() + 1024, m.begin() + 1500));
    // Makes sure the exit has been dealt with completely before a new block is offered.
    script->WaitTaken();
    MIDIHDR& h = blocks.Header(0);
    EXPECT_EQ(midiInAddBuffer(in, &h, sizeof h), MIDIERR_DISCONNECTED);
  }
  midiInClose(in);
}

// This machine has no sequencer: the driver is absent, and says nothing.
// Where /dev/snd/seq exists, it opens, also without a word.
TEST(AlsaSystem, OpensQuietlyOrNotAtAll) {
  // Capturing starts before the driver opens, because the ALSA library by default writes its own
  // errors to stderr.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  auto driver = midi::OpenAlsaDriver();
  // A device that exists but may not be read and written counts as absent too.
  const bool present = ::access("/dev/snd/seq", R_OK | W_OK) == 0;
  EXPECT_EQ(driver != nullptr, present);
  if (driver) driver->OutputNames();
  // Closed before the captured text is read, so that anything printed on the way out is checked as
  // well.
  driver.reset();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace vmx::test

#endif  // VMX_SYSTEM_MIDI
