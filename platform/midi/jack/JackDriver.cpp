#include "platform/midi/jack/JackDriver.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <jack/statistics.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/InputAssembler.h"
#include "platform/midi/NoteLedger.h"
#include "platform/midi/OutputPump.h"
#include "platform/midi/Pacer.h"
#include "platform/midi/ServerWait.h"
#include "platform/midi/SystemDriverNames.h"
#include "platform/midi/jack/JackFramer.h"
#include "platform/midi/jack/JackInputRing.h"

namespace vmx::midi {

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr std::size_t kSlots = 32;                   // open connections at once
constexpr std::size_t kOutputRingBytes = 256 << 10;  // far above what the pace lets wait; a dozen cycles unpaced
// A full output ring lets its writer go on once this much of it is free: an
// unpaced sender is woken once for several cycles' bytes, not every cycle,
// and what is left (a few cycles' worth) bridges its wake-up.
constexpr std::size_t kRefillBytes = kOutputRingBytes / 2;
// How long a writer waiting for room sleeps at most between its looks at the port.
constexpr auto kRoomWait = 50ms;
// PipeWire's JACK hands a cycle's events on as a sequence of its own, each a
// 16-byte header and its data rounded up to 8 bytes, in a buffer of its own
// (32 KiB here) that a full port buffer outgrows; a cycle whose sequence does
// not fit loses all its events (an unpaced dump of small messages, every cycle).
// What one cycle's events may take of it: half, for versions whose events
// cost more.
constexpr std::size_t kPipeWireSequenceBytes = 16 << 10;
constexpr std::size_t SequenceCost(std::size_t n) { return 16 + ((n + 7) & ~std::size_t{7}); }
constexpr std::size_t kInputRingBytes = 1 << 20;     // a second of a fast software source
constexpr std::size_t kWakeBytes = kInputRingBytes / 16;
constexpr std::size_t kWholeMessageBytes = 4096;     // "comfortably" inside a period's buffer
constexpr std::size_t kPieceBytes = 256;             // as the kernel's MIDI driver splits
constexpr auto kCheckEvery = 20ms;                   // how often a transfer asks if its peer is still there
constexpr auto kNoCycleLimit = 1s;                   // a server that runs no cycle this long has stalled or gone
// A connection just made shows in the client's view of the graph only after
// the server's next cycles; until it has been seen, or this long, its absence
// means nothing.
constexpr auto kConnectGrace = 1s;
constexpr auto kStallLimit = 5s;                     // a port that takes nothing this long has stopped
constexpr auto kMinHold = 30ms;                      // an unfinished message waits at most this after the last byte
// How late an xrun's notice may come (from a thread of normal priority on a
// busy machine) for the note-offs ended before it to go again.
constexpr auto kRepeatWindow = 5s;
// When they go again after a notice: at once, then as late cycles in a row
// would have lost the first repeats.
constexpr std::array<std::chrono::nanoseconds, RepeatSchedule::kRepeats> kRepeatAgain = {0ms, 20ms, 80ms, 320ms};
// Below what a JACK server gives its own threads (10 and up), above everything else.
constexpr int kRealtimePriority = 9;

void Quiet(const char*) {}

// f() run under the line's watch (ServerWait.h); nothing when the server did
// not answer in time. f must own what it uses: it may outlive the caller.
template <class F>
auto Ask(const ServerLine& line, F f) -> std::optional<decltype(f())> {
  using R = decltype(f());
  auto result = std::make_shared<R>();
  if (!line.Call([result, f = std::move(f)] { *result = f(); })) return std::nullopt;
  return *result;
}

// Clients still open when the process exits are taken out of the graph first:
// a server in synchronous mode would otherwise wait out its timeout for a
// client that died in the middle of a cycle. The program keeps its ports open
// to the end, so this is the normal way out.
class JackCore;
std::mutex g_openMutex;
std::vector<JackCore*> g_open;

void DeactivateAtExit();

void Track(JackCore* c) {
  static const bool registered = std::atexit(&DeactivateAtExit) == 0;
  (void)registered;
  std::lock_guard lock(g_openMutex);
  g_open.push_back(c);
}

void Untrack(JackCore* c) {
  std::lock_guard lock(g_openMutex);
  std::erase(g_open, c);
}

// A POSIX semaphore: sem_post takes no lock, so the process callback may post.
class Signal {
 public:
  Signal() { sem_init(&m_sem, 0, 0); }
  ~Signal() { sem_destroy(&m_sem); }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  void Post() { sem_post(&m_sem); }
  // Returns after a post or after d; extra posts are taken with it.
  void Wait(std::chrono::nanoseconds d) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const long long ns = ts.tv_nsec + d.count();
    ts.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    while (sem_clockwait(&m_sem, CLOCK_MONOTONIC, &ts) == -1 && errno == EINTR) {
    }
    while (sem_trywait(&m_sem) == 0) {
    }
  }

 private:
  sem_t m_sem;
};

// What the process callback calls for each open connection.
class RtPort {
 public:
  virtual ~RtPort() = default;
  virtual void Process(jack_nframes_t frames) noexcept = 0;
};

// The client and what its connections share. Held by the driver and by every
// connection, so that it lives until the last of them closes.
class JackCore {
 public:
  JackCore(jack_client_t* client, ServerLine line)
      : m_client(client), m_line(std::move(line)), m_prefix(std::string(jack_get_client_name(client)) + ":") {}
  JackCore(const JackCore&) = delete;
  JackCore& operator=(const JackCore&) = delete;

  // The client's callbacks point into the core, so the core goes only once
  // the client is closed, on the thread of the close: a close the server
  // does not answer leaves both to that thread. A server that stalled
  // keeps them to the end of the process (the client goes with it).
  static void Close(JackCore* core) {
    Untrack(core);
    if (core->Stalled() || core->m_line.Stuck()) return;
    const ServerLine line = core->m_line;  // the core may go before Call returns
    line.Call([core] {
      jack_client_close(core->m_client);
      delete core;
    });
  }

  bool Prepare() {
    jack_set_thread_init_callback(m_client, &JackCore::ThreadInit, this);
    if (jack_set_process_callback(m_client, &JackCore::ProcessThunk, this) != 0) return false;
    jack_set_xrun_callback(m_client, &JackCore::XrunThunk, this);
    jack_on_shutdown(m_client, &JackCore::ShutdownThunk, this);
    return true;
  }

  // At the first port, not at the open: listing needs no cycles, and an
  // active client costs the server a place in its graph.
  bool Activate() {
    if (m_active.load(std::memory_order_acquire)) return true;
    m_lastCycle.store(Now(), std::memory_order_release);
    if (Ask(m_line, [c = m_client] { return jack_activate(c); }).value_or(-1) != 0) return false;
    m_active.store(true, std::memory_order_release);
    Track(this);
    return true;
  }

  jack_client_t* Client() const { return m_client; }
  const ServerLine& Line() const { return m_line; }
  // A call on the server was given up and has not returned.
  bool NoAnswer() const { return m_line.Stuck(); }
  bool ServerGone() const { return m_gone.load(std::memory_order_acquire); }
  // No process cycle for kNoCycleLimit: a synchronous server waiting out a
  // client killed mid-cycle, or a server that is hung. A transfer treats its
  // port as gone rather than take the silence for the end of a dump.
  bool Stalled() const {
    return m_active.load(std::memory_order_acquire) &&
           Now() - m_lastCycle.load(std::memory_order_acquire) > kNoCycleLimit.count() * 1'000'000'000ll;
  }
  // The server's xrun notifications so far: it may have dropped events of a
  // late client (an asynchronous server does, without telling it).
  std::uint64_t Xruns() const { return m_xruns.load(std::memory_order_acquire); }
  std::uint64_t XrunNotices() const { return m_xrunNotices.load(std::memory_order_acquire); }
  bool PortExists(const std::string& name) const { return jack_port_by_name(m_client, name.c_str()) != nullptr; }
  std::uint32_t SampleRate() const { return jack_get_sample_rate(m_client); }
  // One period, the natural wait for the process callback to have run.
  std::chrono::nanoseconds Period() const {
    const double seconds = static_cast<double>(jack_get_buffer_size(m_client)) / std::max(1u, SampleRate());
    return std::clamp<std::chrono::nanoseconds>(std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9)), 1ms,
                                                 50ms);
  }
  std::size_t MidiBufferBytes() const { return jack_port_type_get_buffer_size(m_client, JACK_DEFAULT_MIDI_TYPE); }

  // Full names of the other clients' MIDI ports with these flags, by client and then port.
  std::vector<std::string> List(unsigned long flags) {
    std::vector<std::string> names;
    if (ServerGone()) return names;
    const char** ports = jack_get_ports(m_client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    // Ours by the server's word, not by our name: PipeWire's JACK gives a
    // second client of the same name that name too, and its ports are peers.
    for (std::size_t i = 0; ports && ports[i]; ++i) {
      jack_port_t* port = jack_port_by_name(m_client, ports[i]);
      if (!port || !jack_port_is_mine(m_client, port)) names.emplace_back(ports[i]);
    }
    if (ports) jack_free(ports);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      const std::string_view ca = std::string_view(a).substr(0, a.find(':'));
      const std::string_view cb = std::string_view(b).substr(0, b.find(':'));
      if (ca != cb) return NaturalLess(ca, cb);
      return NaturalLess(a, b);
    });
    return names;
  }

  jack_port_t* Register(bool output) {
    std::lock_guard lock(m_mutex);
    if (!Activate()) return nullptr;
    const std::string base = output ? "out" : "in";
    for (int n = 1; n < 1000; ++n) {
      const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
      if (jack_port_by_name(m_client, (m_prefix + name).c_str())) continue;
      return Ask(m_line,
                 [c = m_client, name, output] {
                   return jack_port_register(c, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                             output ? JackPortIsOutput : JackPortIsInput, 0);
                 })
          .value_or(nullptr);
    }
    return nullptr;
  }

  // Not while the server stalls: the port then goes with the client.
  void Unregister(jack_port_t* port) {
    std::lock_guard lock(m_mutex);
    if (!ServerGone() && !Stalled()) Ask(m_line, [c = m_client, port] { return jack_port_unregister(c, port); });
  }

  // 0, or the errno-style code jack_connect gave.
  int Connect(const char* source, const char* destination) {
    std::lock_guard lock(m_mutex);
    const int r = Ask(m_line, [c = m_client, s = std::string(source), d = std::string(destination)] {
                    return jack_connect(c, s.c_str(), d.c_str());
                  }).value_or(ETIMEDOUT);
    return r == EEXIST ? 0 : r;
  }

  bool Connected(jack_port_t* ours, const std::string& peer) const {
    return !ServerGone() && jack_port_connected_to(ours, peer.c_str()) != 0;
  }

  // The process callback calls p from now on; -1 when every slot is taken.
  int Attach(RtPort* p) {
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
      if (!m_slots[i].load(std::memory_order_relaxed)) {
        m_slots[i].store(p, std::memory_order_release);
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  // Returns once the server runs its cycles with ours connected to peer (or
  // after kConnectGrace). A new connection takes effect only from a later
  // cycle: events on it before then go nowhere, so a dump the peer starts, or
  // we start, right after the open would lose its head.
  void WaitConnected(jack_port_t* ours, const std::string& peer) {
    const auto deadline = Steady::now() + kConnectGrace;
    while (!Connected(ours, peer) && !ServerGone() && !Stalled() && Steady::now() < deadline)
      std::this_thread::sleep_for(1ms);
    WaitCycles(2);
  }

  // Returns once n more process cycles have ended (or the server went away).
  void WaitCycles(std::uint64_t n) {
    const std::uint64_t seen = m_cycles.load(std::memory_order_acquire);
    const auto deadline = Steady::now() + 1s;
    while (m_cycles.load(std::memory_order_acquire) < seen + n && !ServerGone() && !Stalled() &&
           Steady::now() < deadline)
      std::this_thread::sleep_for(1ms);
  }

  // Returns once the process callback can no longer be inside the slot's port.
  void Detach(int slot) {
    if (slot < 0) return;
    m_slots[static_cast<std::size_t>(slot)].store(nullptr, std::memory_order_release);
    // A cycle that had loaded the pointer ends (+1), then one that began without it (+2).
    const std::uint64_t seen = m_cycles.load(std::memory_order_acquire);
    const auto deadline = Steady::now() + 1s;
    while (m_cycles.load(std::memory_order_acquire) < seen + 2 && !ServerGone() && !Stalled() &&
           Steady::now() < deadline)
      std::this_thread::sleep_for(1ms);
  }

 private:
  static std::int64_t Now() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
  }
  static int ProcessThunk(jack_nframes_t frames, void* self) {
    auto* core = static_cast<JackCore*>(self);
    for (auto& slot : core->m_slots)
      if (RtPort* p = slot.load(std::memory_order_acquire)) p->Process(frames);
    core->m_cycles.fetch_add(1, std::memory_order_release);
    core->m_lastCycle.store(Now(), std::memory_order_release);
    return 0;
  }
  // In the process thread before its first cycle. A server that runs
  // without real-time scheduling (or a system that would not grant it to
  // the server) leaves its clients' threads at the normal priority, where a
  // busy machine makes them miss cycles; on an asynchronous server the events
  // of a missed cycle are gone (a note-off among them leaves a note
  // sounding). So the thread asks for real-time priority itself, and says
  // once when it gets none.
  static void ThreadInit(void*) {
    // PipeWire hands its clients' threads SCHED_FIFO with SCHED_RESET_ON_FORK
    // (at a high priority): the flag rides in the policy, and the thread keeps
    // what it was given.
    const int policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    if (policy == SCHED_FIFO || policy == SCHED_RR) return;  // the server's own
    sched_param p{};
    p.sched_priority = std::min(kRealtimePriority, sched_get_priority_max(SCHED_FIFO));
    const int err = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
    static std::atomic<bool> told{false};
    if (err != 0 && !told.exchange(true))
      std::fprintf(stderr,
                   "velmorax: the JACK client's thread runs without real-time priority (%s); on a busy machine "
                   "MIDI events may be late or lost (an rtprio limit for the user, as the jackd2 package sets "
                   "up for the audio group, allows it)\n",
                   std::strerror(err));
  }
  // Two kinds of xrun reach every client. A late cycle of the driver (its
  // timer woke late) comes with a new delay figure, and every client still
  // runs that cycle: nothing is lost. A client that did not finish its cycle
  // leaves the figure alone, and on an asynchronous server that cycle's
  // events are gone: only those are counted.
  static int XrunThunk(void* self) {
    auto* core = static_cast<JackCore*>(self);
    core->m_xrunNotices.fetch_add(1, std::memory_order_acq_rel);
    const float delayed = jack_get_xrun_delayed_usecs(core->m_client);
    if (delayed == core->m_lastDelay) core->m_xruns.fetch_add(1, std::memory_order_acq_rel);
    core->m_lastDelay = delayed;
    return 0;
  }
  static void ShutdownThunk(void* self) { static_cast<JackCore*>(self)->m_gone.store(true, std::memory_order_release); }

  jack_client_t* m_client;
  const ServerLine m_line;  // every call that waits on the server goes through it
  const std::string m_prefix;  // "ourname:", the start of our ports' full names
  std::mutex m_mutex;          // port registration and connection (never taken by the process callback)
  std::array<std::atomic<RtPort*>, kSlots> m_slots{};
  std::atomic<std::uint64_t> m_cycles{0};
  std::atomic<std::int64_t> m_lastCycle{0};  // steady clock, ns
  std::atomic<std::uint64_t> m_xruns{0};
  std::atomic<std::uint64_t> m_xrunNotices{0};  // every xrun notification, of either kind
  float m_lastDelay = 0;  // the xrun callback's only
  std::atomic<bool> m_gone{false};
  std::atomic<bool> m_active{false};
};

void DeactivateAtExit() {
  std::lock_guard lock(g_openMutex);
  for (JackCore* c : g_open)
    if (!c->Stalled() && !c->ServerGone()) Ask(c->Line(), [client = c->Client()] { return jack_deactivate(client); });
  g_open.clear();
}

// Whether a connection's peer is still there, as a transfer asks it now and
// then: gone when the server went or stalled, when the peer's port is no
// longer there, or when the connection, once seen, is no more (or never
// showed within kConnectGrace).
class PeerWatch {
 public:
  PeerWatch(const JackCore& core, jack_port_t* ours, std::string peer)
      : m_core(core), m_ours(ours), m_peer(std::move(peer)), m_opened(Steady::now()) {}
  const std::string& Peer() const { return m_peer; }
  bool Gone() {
    if (m_gone) return true;
    if (m_core.ServerGone() || m_core.Stalled()) return m_gone = true;
    const auto now = Steady::now();
    if (now - m_lastCheck < kCheckEvery) return false;
    m_lastCheck = now;
    if (m_core.Connected(m_ours, m_peer)) {
      m_seen = true;
      return false;
    }
    return m_gone = m_seen || !m_core.PortExists(m_peer) || now - m_opened > kConnectGrace;
  }

 private:
  const JackCore& m_core;
  jack_port_t* m_ours;
  const std::string m_peer;
  const Steady::time_point m_opened;
  Steady::time_point m_lastCheck{};
  bool m_seen = false;
  bool m_gone = false;
};

// Output: the sending thread writes paced bytes into the ring; the process
// callback cuts them into events.
class JackOutput final : public OutputSink, public RtPort {
 public:
  JackOutput(std::shared_ptr<JackCore> core, jack_port_t* port, std::string peer, std::uint32_t rate)
      : m_core(std::move(core)),
        m_port(port),
        m_watch(*m_core, port, std::move(peer)),
        m_xrunsAtOpen(m_core->Xruns()),
        m_ring(jack_ringbuffer_create(kOutputRingBytes)),
        m_framer(std::min(kWholeMessageBytes, std::max<std::size_t>(m_core->MidiBufferBytes() / 4, kPieceBytes)),
                kPieceBytes),
        // Pieces of about 20 ms keep the flow smooth without waking too often.
        m_maxPiece(rate ? std::clamp<std::size_t>(rate / 50, 16, 1024) : 1024),
        m_period(m_core->Period()),
        m_sequenceBytes(std::strstr(jack_get_version_string(), "PipeWire") ? kPipeWireSequenceBytes : SIZE_MAX) {
    const auto pieceTime = rate ? std::chrono::nanoseconds(1'000'000'000ull * m_maxPiece / rate) : 0ns;
    const auto hold = std::max<std::chrono::nanoseconds>(kMinHold, 3 * pieceTime);
    m_holdFrames = static_cast<std::uint64_t>(hold.count() * static_cast<double>(m_core->SampleRate()) / 1e9);
    m_repeatCycles = std::max<std::uint64_t>(1, Cycles(kRepeatWindow));
    m_seenNotices = m_core->XrunNotices();
    m_slot = m_ring ? m_core->Attach(this) : -1;
  }

  ~JackOutput() override {
    // Whatever is still in the ring goes out first (a held message after the hold time).
    const auto deadline = Steady::now() + 2s;
    while (m_ring && m_slot >= 0 && jack_ringbuffer_read_space(m_ring) > 0 && !m_stuck && !Gone() &&
           Steady::now() < deadline)
      std::this_thread::sleep_for(m_period);
    // Once detached nothing clears our port's buffer, and a peer would read
    // its last events again every cycle until the port is gone: first let a
    // cycle hand on what it took, and the next ones send an empty buffer.
    m_closing.store(true, std::memory_order_release);
    if (m_slot >= 0) m_core->WaitCycles(3);
    m_core->Detach(m_slot);
    m_core->Unregister(m_port);
    if (m_ring) jack_ringbuffer_free(m_ring);
  }

  bool Usable() const { return m_slot >= 0; }

  std::size_t MaxPiece() const override { return m_maxPiece; }
  std::uint64_t Xruns() const override { return m_core->Xruns() - m_xrunsAtOpen; }

  // A write waiting for room ends at its next wake.
  void Cancel() override {
    m_cancelled.store(true, std::memory_order_release);
    m_space.Post();
  }

  MMRESULT Write(std::span<const BYTE> bytes, Kind) override {
    if (Gone()) return MIDIERR_DISCONNECTED;
    if (jack_ringbuffer_write_space(m_ring) < bytes.size()) {
      // A full ring waits for the process callback to make room; never spins,
      // never drops. It is told when the room it wants is there.
      const std::size_t want = std::max(bytes.size(), kRefillBytes);
      m_want.store(want, std::memory_order_seq_cst);
      const MMRESULT r = WaitForRoom(want);
      m_want.store(0, std::memory_order_relaxed);
      if (r) return r;
    }
    Put(bytes);
    return MMSYSERR_NOERROR;
  }

  // The ring has room or it has not: all or nothing, and room only grows
  // while we look (the process callback only takes bytes out).
  MMRESULT WriteNow(std::span<const BYTE> bytes, Kind, std::size_t& taken) override {
    taken = 0;
    if (Gone()) return MIDIERR_DISCONNECTED;
    if (jack_ringbuffer_write_space(m_ring) < bytes.size()) return MMSYSERR_NOERROR;
    Put(bytes);
    taken = bytes.size();
    return MMSYSERR_NOERROR;
  }

  void Process(jack_nframes_t frames) noexcept override {
    void* buffer = jack_port_get_buffer(m_port, frames);
    jack_midi_clear_buffer(buffer);
    if (m_closing.load(std::memory_order_acquire)) return;
    ++m_cycle;
    // A cycle may have been lost since the last one (the notice comes late,
    // from another thread): the notes ended lately end once more, and again
    // over the next moments (RepeatSchedule).
    if (const std::uint64_t notices = m_core->XrunNotices(); notices != m_seenNotices) {
      m_seenNotices = notices;
      m_repeats.Notice(m_cycle);
    }
    std::size_t budget = m_sequenceBytes;
    // Whether an event of n bytes fits in the port's buffer, and in what it is handed on in.
    const auto fits = [&](std::size_t n) {
      if (n > jack_midi_max_event_size(buffer) || SequenceCost(n) > budget) return false;
      budget -= SequenceCost(n);
      return true;
    };
    if (m_repeats.Due(m_cycle)) {
      m_ledger.Repeat(m_cycle, m_repeatCycles, [&](int channel, int note) {
        if (jack_midi_data_t* off = fits(3) ? jack_midi_event_reserve(buffer, 0, 3) : nullptr) {
          off[0] = static_cast<jack_midi_data_t>(0x80 | channel);
          off[1] = static_cast<jack_midi_data_t>(note);
          off[2] = 0;
        }
      });
    }
    const std::uint64_t written = m_written.load(std::memory_order_acquire);
    if (written != m_seenWritten) {
      m_seenWritten = written;
      m_idleFrames = 0;
    } else if (m_idleFrames < m_holdFrames) {
      m_idleFrames += frames;
    }
    const bool idle = m_idleFrames >= m_holdFrames;
    // Events go at the start of the cycle, but those after an empty ring at
    // the frame one period after they were handed on (a constant latency).
    jack_nframes_t at = 0;
    if (const std::uint64_t mark = m_startFrame.exchange(0, std::memory_order_acq_rel)) {
      const jack_nframes_t since = jack_last_frame_time(m_core->Client()) - static_cast<jack_nframes_t>(mark >> 1);
      if (since > 0 && since <= frames) at = frames - since;
    }
    // The ring as it is now: what the sender adds meanwhile goes next cycle.
    jack_ringbuffer_data_t vec[2];
    jack_ringbuffer_get_read_vector(m_ring, vec);
    const RingView all{reinterpret_cast<const std::uint8_t*>(vec[0].buf), vec[0].len,
                       reinterpret_cast<const std::uint8_t*>(vec[1].buf), vec[1].len};
    std::size_t sent = 0;
    while (sent < all.size()) {
      // A whole System-Exclusive message: no view, no note to keep.
      if (sent < all.firstSize) {
        if (const std::size_t n = m_framer.WholeAt(all.first + sent, all.firstSize - sent)) {
          if (!fits(n)) break;
          jack_midi_data_t* out = jack_midi_event_reserve(buffer, at, n);
          if (!out) break;
          std::memcpy(out, all.first + sent, n);
          sent += n;
          continue;
        }
      }
      const RingView view = all.From(sent);
      const JackFramer::Event e = m_framer.Next(view, idle);
      if (e.size == 0 || !fits(e.size)) break;  // the rest waits for the next period
      jack_midi_data_t* out = jack_midi_event_reserve(buffer, at, e.size);
      if (!out) break;
      view.CopyTo(out, e.size);
      m_framer.Sent(e);
      if (m_ledger.Sent(out, e.size, m_cycle) && fits(e.size))
        if (jack_midi_data_t* again = jack_midi_event_reserve(buffer, 0, e.size)) std::memcpy(again, out, e.size);
      sent += e.size;
    }
    if (sent) {
      jack_ringbuffer_read_advance(m_ring, sent);
      // Ordered before the look at m_want, as the writer's store of it is before its look at the room.
      m_readTotal.fetch_add(sent, std::memory_order_seq_cst);
      const std::size_t want = m_want.load(std::memory_order_seq_cst);
      if (want && jack_ringbuffer_write_space(m_ring) >= want) m_space.Post();
    }
  }

 private:
  // Until the ring has want bytes free: NOERROR, or why it never will.
  MMRESULT WaitForRoom(std::size_t want) {
    std::uint64_t read = m_readTotal.load(std::memory_order_acquire);
    auto progress = Steady::now();
    while (jack_ringbuffer_write_space(m_ring) < want) {
      if (m_cancelled.load(std::memory_order_acquire)) {
        m_stuck = true;  // nothing drains the ring: closing waits no longer for it
        return MIDIERR_NOTREADY;
      }
      m_space.Wait(std::max<std::chrono::nanoseconds>(m_period, kRoomWait));
      if (Gone()) return MIDIERR_DISCONNECTED;
      const std::uint64_t now = m_readTotal.load(std::memory_order_acquire);
      if (now != read) {
        read = now;
        progress = Steady::now();
      } else if (Steady::now() - progress > kStallLimit) {
        return MIDIERR_NOTREADY;
      }
    }
    return MMSYSERR_NOERROR;
  }
  std::uint64_t Cycles(std::chrono::nanoseconds d) const {
    return static_cast<std::uint64_t>(d / std::max<std::chrono::nanoseconds>(m_period, 1ns));
  }
  std::array<std::uint64_t, RepeatSchedule::kRepeats> RepeatCycles() const {
    std::array<std::uint64_t, RepeatSchedule::kRepeats> after{};
    for (std::size_t i = 0; i < after.size(); ++i) after[i] = std::max<std::uint64_t>(i, Cycles(kRepeatAgain[i]));
    return after;
  }
  // The sending thread only (and the destructor, once the pump's thread is joined).
  bool Gone() { return m_watch.Gone(); }
  void Put(std::span<const BYTE> bytes) {
    // Bytes after an empty ring begin a message that may follow a pause: the
    // frame they came at lets the process callback place them one period
    // later, so that the pause survives the cycle they land in.
    if (jack_ringbuffer_read_space(m_ring) == 0)
      m_startFrame.store((std::uint64_t{jack_frame_time(m_core->Client())} << 1) | 1, std::memory_order_release);
    jack_ringbuffer_write(m_ring, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    m_written.fetch_add(bytes.size(), std::memory_order_release);
  }

  std::shared_ptr<JackCore> m_core;
  jack_port_t* m_port;
  PeerWatch m_watch;
  const std::uint64_t m_xrunsAtOpen;
  std::atomic<bool> m_cancelled{false};
  bool m_stuck = false;  // sending thread, then the destructor
  jack_ringbuffer_t* m_ring;
  JackFramer m_framer;  // process callback only
  const std::size_t m_maxPiece;
  const std::chrono::nanoseconds m_period;
  const std::size_t m_sequenceBytes;  // what a cycle's events may take beyond the port's buffer (PipeWire)
  std::uint64_t m_holdFrames = 0;
  int m_slot = -1;

  std::atomic<std::uint64_t> m_written{0};    // bytes put into the ring
  std::atomic<std::uint64_t> m_readTotal{0};  // bytes the process callback took out
  std::atomic<std::uint64_t> m_startFrame{0};  // (frame << 1) | 1 of bytes put into an empty ring; 0: none
  std::atomic<bool> m_closing{false};         // the process callback sends nothing more
  std::atomic<std::size_t> m_want{0};         // room a waiting writer wants; 0: none waits
  Signal m_space;                             // posted when the process callback made that room

  // Process callback only.
  std::uint64_t m_seenWritten = 0;
  std::uint64_t m_idleFrames = 0;
  std::uint64_t m_cycle = 0;
  std::uint64_t m_seenNotices = 0;
  std::uint64_t m_repeatCycles = 1;  // the cycles of kRepeatWindow
  RepeatSchedule m_repeats{RepeatCycles()};
  NoteLedger m_ledger;
};

// Input: the process callback copies events into the ring; the reader thread
// feeds them to the assembler.
class JackInput final : public InputAssembler, public RtPort {
 public:
  JackInput(std::shared_ptr<JackCore> core, jack_port_t* port, std::string peer)
      : m_core(std::move(core)),
        m_port(port),
        m_watch(*m_core, port, std::move(peer)),
        m_xrunsAtOpen(m_core->Xruns()),
        m_ring(kInputRingBytes) {
    if (!m_ring.Usable()) return;
    m_slot = m_core->Attach(this);
    if (m_slot >= 0) m_reader = std::jthread([this](std::stop_token stop) { Run(stop); });
  }

  ~JackInput() override {
    m_core->Detach(m_slot);
    if (m_reader.joinable()) {
      m_reader.request_stop();
      m_arrived.Post();
      m_reader.join();
    }
    m_core->Unregister(m_port);
  }

  bool Usable() const { return m_slot >= 0; }
  std::uint64_t Xruns() const override { return m_core->Xruns() - m_xrunsAtOpen; }

  void Process(jack_nframes_t frames) noexcept override {
    void* buffer = jack_port_get_buffer(m_port, frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    bool any = false;
    for (std::uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t ev;
      if (jack_midi_event_get(&ev, buffer, i) != 0 || ev.size == 0) continue;
      if (ev.size == 1 && ev.buffer[0] >= 0xF8) continue;  // a lone real-time byte is no part of a dump
      m_ring.Put(ev.buffer, ev.size);
      any = true;
    }
    m_ring.EndCycle();
    // The reader is woken when bytes begin to come and when they pause, and
    // in between only once a good part of the ring waits: a wake-up each
    // cycle would cost both threads more than a stream's bytes do, and the
    // reader looks by itself every kCheckEvery.
    if (any ? !m_flowing || m_ring.Waiting() >= kWakeBytes : m_flowing) m_arrived.Post();
    m_flowing = any;
  }

 private:
  void Run(std::stop_token stop) {
    bool disconnected = false;
    while (!stop.stop_requested()) {
      m_arrived.Wait(kCheckEvery);
      Drain();
      // A stalled server only matters while a reception waits on it.
      if (disconnected || (m_core->Stalled() && !IsRunning())) continue;
      if (m_watch.Gone()) {
        Drain();  // what came before it went
        Disconnect();
        disconnected = true;
      }
    }
  }

  void Drain() { m_ring.Drain(*this); }

  std::shared_ptr<JackCore> m_core;
  jack_port_t* m_port;
  PeerWatch m_watch;  // reader only
  const std::uint64_t m_xrunsAtOpen;
  JackInputRing m_ring;
  int m_slot = -1;
  bool m_flowing = false;  // process callback only: the last cycle brought events
  Signal m_arrived;
  std::jthread m_reader;  // last: stopped in the destructor before the rest goes
};

class JackDriver final : public Driver {
 public:
  explicit JackDriver(std::shared_ptr<JackCore> core) : m_core(std::move(core)) {}

  std::vector<std::string> OutputNames() override { return Names(JackPortIsInput, m_outputs); }
  std::vector<std::string> InputNames() override { return Names(JackPortIsOutput, m_inputs); }
  // The full "client:port" name, as jack_lsp and the patchbays show it.
  std::vector<std::vector<std::string>> OutputAliases() override { return Full(JackPortIsInput, m_outputs); }
  std::vector<std::vector<std::string>> InputAliases() override { return Full(JackPortIsOutput, m_inputs); }

  MMRESULT OpenOutput(std::size_t index, std::unique_ptr<OutputConnection>& out) override {
    std::string peer;
    if (const MMRESULT r = Peer(index, JackPortIsInput, m_outputs, peer)) return r;
    jack_port_t* port = m_core->Register(true);
    if (!port) return m_core->NoAnswer() ? MIDIERR_NOANSWER : MMSYSERR_NOMEM;
    const std::uint32_t rate = MidiRate();
    auto sink = std::make_unique<JackOutput>(m_core, port, peer, rate);
    if (!sink->Usable()) return MMSYSERR_NOMEM;
    if (const MMRESULT r = Connect(jack_port_name(port), peer.c_str(), peer, port)) return r;
    out = std::make_unique<OutputPump>(std::move(sink), PumpConfig{.bytesPerSecond = rate, .clock = nullptr});
    return MMSYSERR_NOERROR;
  }

  MMRESULT OpenInput(std::size_t index, std::unique_ptr<InputConnection>& out) override {
    std::string peer;
    if (const MMRESULT r = Peer(index, JackPortIsOutput, m_inputs, peer)) return r;
    jack_port_t* port = m_core->Register(false);
    if (!port) return m_core->NoAnswer() ? MIDIERR_NOANSWER : MMSYSERR_NOMEM;
    auto input = std::make_unique<JackInput>(m_core, port, peer);
    if (!input->Usable()) return MMSYSERR_NOMEM;
    if (const MMRESULT r = Connect(peer.c_str(), jack_port_name(port), peer, port)) return r;
    out = std::move(input);
    return MMSYSERR_NOERROR;
  }

 private:
  std::vector<std::vector<std::string>> Full(unsigned long flags, std::vector<std::string>& listed) {
    std::vector<std::string> full = m_core->List(flags);
    {
      std::lock_guard lock(m_mutex);
      listed = full;
    }
    std::vector<std::vector<std::string>> out;
    for (std::string& n : full) out.push_back({std::move(n)});
    return out;
  }

  std::vector<std::string> Names(unsigned long flags, std::vector<std::string>& listed) {
    std::vector<std::string> full = m_core->List(flags);
    std::vector<PortLabel> labels;
    labels.reserve(full.size());
    for (std::size_t i = 0; i < full.size(); ++i) labels.push_back({full[i], std::to_string(i + 1)});
    {
      std::lock_guard lock(m_mutex);
      listed = full;
    }
    return ShortPortNames(labels);
  }

  // The port behind a device number of the list the caller saw last.
  MMRESULT Peer(std::size_t index, unsigned long flags, std::vector<std::string>& listed, std::string& peer) {
    if (m_core->ServerGone()) return MMSYSERR_NODRIVER;
    if (m_core->NoAnswer()) return MIDIERR_NOANSWER;
    std::lock_guard lock(m_mutex);
    if (listed.empty()) listed = m_core->List(flags);
    if (index >= listed.size()) return MMSYSERR_BADDEVICEID;
    peer = listed[index];
    return MMSYSERR_NOERROR;
  }

  MMRESULT Connect(const char* source, const char* destination, const std::string& peer, jack_port_t* ours) {
    if (m_core->Connect(source, destination) == 0) {
      m_core->WaitConnected(ours, peer);
      return MMSYSERR_NOERROR;
    }
    if (m_core->NoAnswer()) return MIDIERR_NOANSWER;
    // The port went away since it was listed, or the server would not connect it.
    return jack_port_by_name(m_core->Client(), peer.c_str()) ? MMSYSERR_ERROR : MMSYSERR_BADDEVICEID;
  }

  std::shared_ptr<JackCore> m_core;
  std::mutex m_mutex;
  std::vector<std::string> m_outputs, m_inputs;  // full names, as last listed
};

}  // namespace

std::unique_ptr<Driver> OpenJackDriver(int* error) {
  // libjack reports a missing server on stderr; the device list just stays empty.
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
  // What the open's thread and this caller share: the open may return after
  // the caller gave up on it, and its client is then closed by that thread.
  struct Opening {
    std::mutex mutex;
    jack_client_t* client = nullptr;
    jack_status_t status{};
    bool abandoned = false;
  };
  auto opening = std::make_shared<Opening>();
  const ServerLine line(JackServerName());
  const bool answered = line.Call([opening] {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("Velmorax", JackNoStartServer, &status);
    std::unique_lock lock(opening->mutex);
    if (opening->abandoned) {
      lock.unlock();
      if (client) jack_client_close(client);
      return;
    }
    opening->client = client;
    opening->status = status;
  });
  std::unique_lock lock(opening->mutex);
  if (!answered) {
    opening->abandoned = true;
    if (opening->client) std::thread([c = opening->client] { jack_client_close(c); }).detach();
    if (error) *error = ETIMEDOUT;
    return nullptr;
  }
  jack_client_t* client = opening->client;
  if (!client) {
    if (error) *error = (opening->status & JackServerFailed) != 0 ? ECONNREFUSED : EIO;
    return nullptr;
  }
  std::shared_ptr<JackCore> core(new JackCore(client, line), &JackCore::Close);
  if (!core->Prepare()) {
    if (error) *error = EIO;
    return nullptr;
  }
  return std::make_unique<JackDriver>(std::move(core));
}

}  // namespace vmx::midi
