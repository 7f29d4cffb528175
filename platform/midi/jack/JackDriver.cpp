#include "platform/midi/jack/JackDriver.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <jack/statistics.h>
#include <semaphore.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/InputAssembler.h"
#include "platform/midi/OutputPump.h"
#include "platform/midi/Pacer.h"
#include "platform/midi/SystemDriverNames.h"
#include "platform/midi/jack/JackFramer.h"

namespace vmx::midi {

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr std::size_t kSlots = 32;                   // open connections at once
constexpr std::size_t kOutputRingBytes = 64 << 10;   // far above what the pace lets wait
constexpr std::size_t kInputRingBytes = 1 << 20;     // a second of a fast software source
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

void Quiet(const char*) {}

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
  Signal() { sem_init(&sem_, 0, 0); }
  ~Signal() { sem_destroy(&sem_); }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  void Post() { sem_post(&sem_); }
  // Returns after a post or after d; extra posts are taken with it.
  void Wait(std::chrono::nanoseconds d) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const long long ns = ts.tv_nsec + d.count();
    ts.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    while (sem_clockwait(&sem_, CLOCK_MONOTONIC, &ts) == -1 && errno == EINTR) {
    }
    while (sem_trywait(&sem_) == 0) {
    }
  }

 private:
  sem_t sem_;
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
  explicit JackCore(jack_client_t* client)
      : client_(client), prefix_(std::string(jack_get_client_name(client)) + ":") {}
  ~JackCore() {
    Untrack(this);
    // A stalled server would keep us waiting as long as it stalls; the
    // client goes with the process then.
    if (!Stalled()) jack_client_close(client_);
  }
  JackCore(const JackCore&) = delete;
  JackCore& operator=(const JackCore&) = delete;

  bool Start() {
    if (jack_set_process_callback(client_, &JackCore::ProcessThunk, this) != 0) return false;
    jack_set_xrun_callback(client_, &JackCore::XrunThunk, this);
    jack_on_shutdown(client_, &JackCore::ShutdownThunk, this);
    lastCycle_.store(Now(), std::memory_order_release);
    if (jack_activate(client_) != 0) return false;
    Track(this);
    return true;
  }

  jack_client_t* Client() const { return client_; }
  bool ServerGone() const { return gone_.load(std::memory_order_acquire); }
  // No process cycle for kNoCycleLimit: a synchronous server waiting out a
  // client killed mid-cycle, or a server that is hung. A transfer treats its
  // port as gone rather than take the silence for the end of a dump.
  bool Stalled() const { return Now() - lastCycle_.load(std::memory_order_acquire) > kNoCycleLimit.count() * 1'000'000'000ll; }
  // The server's xrun notifications so far: it may have dropped events of a
  // late client (an asynchronous server does, without telling it).
  std::uint64_t Xruns() const { return xruns_.load(std::memory_order_acquire); }
  bool PortExists(const std::string& name) const { return jack_port_by_name(client_, name.c_str()) != nullptr; }
  std::uint32_t SampleRate() const { return jack_get_sample_rate(client_); }
  // One period, the natural wait for the process callback to have run.
  std::chrono::nanoseconds Period() const {
    const double seconds = static_cast<double>(jack_get_buffer_size(client_)) / std::max(1u, SampleRate());
    return std::clamp<std::chrono::nanoseconds>(std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9)), 1ms,
                                                 50ms);
  }
  std::size_t MidiBufferBytes() const { return jack_port_type_get_buffer_size(client_, JACK_DEFAULT_MIDI_TYPE); }

  // Full names of the other clients' MIDI ports with these flags, by client and then port.
  std::vector<std::string> List(unsigned long flags) {
    std::vector<std::string> names;
    if (ServerGone()) return names;
    const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    for (std::size_t i = 0; ports && ports[i]; ++i) {
      std::string name = ports[i];
      if (name.rfind(prefix_, 0) != 0) names.push_back(std::move(name));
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
    std::lock_guard lock(mutex_);
    const std::string base = output ? "out" : "in";
    for (int n = 1; n < 1000; ++n) {
      const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
      if (jack_port_by_name(client_, (prefix_ + name).c_str())) continue;
      return jack_port_register(client_, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                output ? JackPortIsOutput : JackPortIsInput, 0);
    }
    return nullptr;
  }

  // Not while the server stalls: the port then goes with the client.
  void Unregister(jack_port_t* port) {
    std::lock_guard lock(mutex_);
    if (!ServerGone() && !Stalled()) jack_port_unregister(client_, port);
  }

  // 0, or the errno-style code jack_connect gave.
  int Connect(const char* source, const char* destination) {
    std::lock_guard lock(mutex_);
    const int r = jack_connect(client_, source, destination);
    return r == EEXIST ? 0 : r;
  }

  bool Connected(jack_port_t* ours, const std::string& peer) const {
    return !ServerGone() && jack_port_connected_to(ours, peer.c_str()) != 0;
  }

  // The process callback calls p from now on; -1 when every slot is taken.
  int Attach(RtPort* p) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (!slots_[i].load(std::memory_order_relaxed)) {
        slots_[i].store(p, std::memory_order_release);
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
    const std::uint64_t seen = cycles_.load(std::memory_order_acquire);
    const auto deadline = Steady::now() + 1s;
    while (cycles_.load(std::memory_order_acquire) < seen + n && !ServerGone() && !Stalled() &&
           Steady::now() < deadline)
      std::this_thread::sleep_for(1ms);
  }

  // Returns once the process callback can no longer be inside the slot's port.
  void Detach(int slot) {
    if (slot < 0) return;
    slots_[static_cast<std::size_t>(slot)].store(nullptr, std::memory_order_release);
    // A cycle that had loaded the pointer ends (+1), then one that began without it (+2).
    const std::uint64_t seen = cycles_.load(std::memory_order_acquire);
    const auto deadline = Steady::now() + 1s;
    while (cycles_.load(std::memory_order_acquire) < seen + 2 && !ServerGone() && !Stalled() &&
           Steady::now() < deadline)
      std::this_thread::sleep_for(1ms);
  }

 private:
  static std::int64_t Now() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
  }
  static int ProcessThunk(jack_nframes_t frames, void* self) {
    auto* core = static_cast<JackCore*>(self);
    for (auto& slot : core->slots_)
      if (RtPort* p = slot.load(std::memory_order_acquire)) p->Process(frames);
    core->cycles_.fetch_add(1, std::memory_order_release);
    core->lastCycle_.store(Now(), std::memory_order_release);
    return 0;
  }
  // Two kinds of xrun reach every client. A late cycle of the driver (its
  // timer woke late) comes with a new delay figure, and every client still
  // runs that cycle: nothing is lost. A client that did not finish its cycle
  // leaves the figure alone, and on an asynchronous server that cycle's
  // events are gone: only those are counted.
  static int XrunThunk(void* self) {
    auto* core = static_cast<JackCore*>(self);
    const float delayed = jack_get_xrun_delayed_usecs(core->client_);
    if (delayed == core->lastDelay_) core->xruns_.fetch_add(1, std::memory_order_acq_rel);
    core->lastDelay_ = delayed;
    return 0;
  }
  static void ShutdownThunk(void* self) { static_cast<JackCore*>(self)->gone_.store(true, std::memory_order_release); }

  jack_client_t* client_;
  const std::string prefix_;  // "ourname:", to leave our own ports out of the lists
  std::mutex mutex_;          // port registration and connection (never taken by the process callback)
  std::array<std::atomic<RtPort*>, kSlots> slots_{};
  std::atomic<std::uint64_t> cycles_{0};
  std::atomic<std::int64_t> lastCycle_{0};  // steady clock, ns
  std::atomic<std::uint64_t> xruns_{0};
  float lastDelay_ = 0;  // the xrun callback's only
  std::atomic<bool> gone_{false};
};

void DeactivateAtExit() {
  std::lock_guard lock(g_openMutex);
  for (JackCore* c : g_open)
    if (!c->Stalled()) jack_deactivate(c->Client());
  g_open.clear();
}

// Whether a connection's peer is still there, as a transfer asks it now and
// then: gone when the server went or stalled, when the peer's port is no
// longer there, or when the connection, once seen, is no more (or never
// showed within kConnectGrace).
class PeerWatch {
 public:
  PeerWatch(const JackCore& core, jack_port_t* ours, std::string peer)
      : core_(core), ours_(ours), peer_(std::move(peer)), opened_(Steady::now()) {}
  const std::string& Peer() const { return peer_; }
  bool Gone() {
    if (gone_) return true;
    if (core_.ServerGone() || core_.Stalled()) return gone_ = true;
    const auto now = Steady::now();
    if (now - lastCheck_ < kCheckEvery) return false;
    lastCheck_ = now;
    if (core_.Connected(ours_, peer_)) {
      seen_ = true;
      return false;
    }
    return gone_ = seen_ || !core_.PortExists(peer_) || now - opened_ > kConnectGrace;
  }

 private:
  const JackCore& core_;
  jack_port_t* ours_;
  const std::string peer_;
  const Steady::time_point opened_;
  Steady::time_point lastCheck_{};
  bool seen_ = false;
  bool gone_ = false;
};

// Output: the sending thread writes paced bytes into the ring; the process
// callback cuts them into events.
class JackOutput final : public OutputSink, public RtPort {
 public:
  JackOutput(std::shared_ptr<JackCore> core, jack_port_t* port, std::string peer, std::uint32_t rate)
      : core_(std::move(core)),
        port_(port),
        watch_(*core_, port, std::move(peer)),
        xrunsAtOpen_(core_->Xruns()),
        ring_(jack_ringbuffer_create(kOutputRingBytes)),
        framer_(std::min(kWholeMessageBytes, std::max<std::size_t>(core_->MidiBufferBytes() / 4, kPieceBytes)),
                kPieceBytes),
        // Pieces of about 20 ms keep the flow smooth without waking too often.
        maxPiece_(rate ? std::clamp<std::size_t>(rate / 50, 16, 1024) : 1024),
        period_(core_->Period()) {
    const auto pieceTime = rate ? std::chrono::nanoseconds(1'000'000'000ull * maxPiece_ / rate) : 0ns;
    const auto hold = std::max<std::chrono::nanoseconds>(kMinHold, 3 * pieceTime);
    holdFrames_ = static_cast<std::uint64_t>(hold.count() * static_cast<double>(core_->SampleRate()) / 1e9);
    slot_ = ring_ ? core_->Attach(this) : -1;
  }

  ~JackOutput() override {
    // Whatever is still in the ring goes out first (a held message after the hold time).
    const auto deadline = Steady::now() + 2s;
    while (ring_ && slot_ >= 0 && jack_ringbuffer_read_space(ring_) > 0 && !stuck_ && !Gone() &&
           Steady::now() < deadline)
      std::this_thread::sleep_for(period_);
    // Once detached nothing clears our port's buffer, and a peer would read
    // its last events again every cycle until the port is gone: first let a
    // cycle hand on what it took, and the next ones send an empty buffer.
    closing_.store(true, std::memory_order_release);
    if (slot_ >= 0) core_->WaitCycles(3);
    core_->Detach(slot_);
    core_->Unregister(port_);
    if (ring_) jack_ringbuffer_free(ring_);
  }

  bool Usable() const { return slot_ >= 0; }

  std::size_t MaxPiece() const override { return maxPiece_; }
  std::uint64_t Xruns() const override { return core_->Xruns() - xrunsAtOpen_; }

  // A write waiting for room ends at its next wake.
  void Cancel() override {
    cancelled_.store(true, std::memory_order_release);
    space_.Post();
  }

  MMRESULT Write(std::span<const BYTE> bytes, Kind) override {
    if (Gone()) return MIDIERR_DISCONNECTED;
    std::uint64_t read = readTotal_.load(std::memory_order_acquire);
    auto progress = Steady::now();
    // A full ring waits for the process callback to make room; never spins, never drops.
    while (jack_ringbuffer_write_space(ring_) < bytes.size()) {
      if (cancelled_.load(std::memory_order_acquire)) {
        stuck_ = true;  // nothing drains the ring: closing waits no longer for it
        return MIDIERR_NOTREADY;
      }
      space_.Wait(period_);
      if (Gone()) return MIDIERR_DISCONNECTED;
      const std::uint64_t now = readTotal_.load(std::memory_order_acquire);
      if (now != read) {
        read = now;
        progress = Steady::now();
      } else if (Steady::now() - progress > kStallLimit) {
        return MIDIERR_NOTREADY;
      }
    }
    Put(bytes);
    return MMSYSERR_NOERROR;
  }

  // The ring has room or it has not: all or nothing, and room only grows
  // while we look (the process callback only takes bytes out).
  MMRESULT WriteNow(std::span<const BYTE> bytes, Kind, std::size_t& taken) override {
    taken = 0;
    if (Gone()) return MIDIERR_DISCONNECTED;
    if (jack_ringbuffer_write_space(ring_) < bytes.size()) return MMSYSERR_NOERROR;
    Put(bytes);
    taken = bytes.size();
    return MMSYSERR_NOERROR;
  }

  void Process(jack_nframes_t frames) noexcept override {
    void* buffer = jack_port_get_buffer(port_, frames);
    jack_midi_clear_buffer(buffer);
    if (closing_.load(std::memory_order_acquire)) return;
    const std::uint64_t written = written_.load(std::memory_order_acquire);
    if (written != seenWritten_) {
      seenWritten_ = written;
      idleFrames_ = 0;
    } else if (idleFrames_ < holdFrames_) {
      idleFrames_ += frames;
    }
    const bool idle = idleFrames_ >= holdFrames_;
    std::size_t sent = 0;
    for (;;) {
      jack_ringbuffer_data_t vec[2];
      jack_ringbuffer_get_read_vector(ring_, vec);
      const RingView view{reinterpret_cast<const std::uint8_t*>(vec[0].buf), vec[0].len,
                          reinterpret_cast<const std::uint8_t*>(vec[1].buf), vec[1].len};
      const JackFramer::Event e = framer_.Next(view, idle);
      if (e.size == 0 || e.size > jack_midi_max_event_size(buffer)) break;  // the rest waits for the next period
      jack_midi_data_t* out = jack_midi_event_reserve(buffer, 0, e.size);
      if (!out) break;
      view.CopyTo(out, e.size);
      jack_ringbuffer_read_advance(ring_, e.size);
      framer_.Sent(e);
      sent += e.size;
    }
    if (sent) {
      readTotal_.fetch_add(sent, std::memory_order_release);
      space_.Post();
    }
  }

 private:
  // The sending thread only (and the destructor, once the pump's thread is joined).
  bool Gone() { return watch_.Gone(); }
  void Put(std::span<const BYTE> bytes) {
    jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    written_.fetch_add(bytes.size(), std::memory_order_release);
  }

  std::shared_ptr<JackCore> core_;
  jack_port_t* port_;
  PeerWatch watch_;
  const std::uint64_t xrunsAtOpen_;
  std::atomic<bool> cancelled_{false};
  bool stuck_ = false;  // sending thread, then the destructor
  jack_ringbuffer_t* ring_;
  JackFramer framer_;  // process callback only
  const std::size_t maxPiece_;
  const std::chrono::nanoseconds period_;
  std::uint64_t holdFrames_ = 0;
  int slot_ = -1;

  std::atomic<std::uint64_t> written_{0};    // bytes put into the ring
  std::atomic<std::uint64_t> readTotal_{0};  // bytes the process callback took out
  std::atomic<bool> closing_{false};         // the process callback sends nothing more
  Signal space_;                             // posted when the process callback made room

  // Process callback only.
  std::uint64_t seenWritten_ = 0;
  std::uint64_t idleFrames_ = 0;
};

// Input: the process callback copies events into the ring; the reader thread
// feeds them to the assembler.
class JackInput final : public InputAssembler, public RtPort {
 public:
  JackInput(std::shared_ptr<JackCore> core, jack_port_t* port, std::string peer)
      : core_(std::move(core)),
        port_(port),
        watch_(*core_, port, std::move(peer)),
        xrunsAtOpen_(core_->Xruns()),
        ring_(jack_ringbuffer_create(kInputRingBytes)) {
    if (!ring_) return;
    slot_ = core_->Attach(this);
    if (slot_ >= 0) reader_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  }

  ~JackInput() override {
    core_->Detach(slot_);
    if (reader_.joinable()) {
      reader_.request_stop();
      arrived_.Post();
      reader_.join();
    }
    core_->Unregister(port_);
    if (ring_) jack_ringbuffer_free(ring_);
  }

  bool Usable() const { return slot_ >= 0; }
  std::uint64_t Xruns() const override { return core_->Xruns() - xrunsAtOpen_; }

  void Process(jack_nframes_t frames) noexcept override {
    void* buffer = jack_port_get_buffer(port_, frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    bool any = false;
    for (std::uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t ev;
      if (jack_midi_event_get(&ev, buffer, i) != 0 || ev.size == 0) continue;
      if (ev.size == 1 && ev.buffer[0] >= 0xF8) continue;  // a lone real-time byte is no part of a dump
      if (jack_ringbuffer_write_space(ring_) >= ev.size) {
        PublishHole();
        jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(ev.buffer), ev.size);
        ringWritten_ += ev.size;
      } else {
        // The hole is remembered where it is in the stream, so the message
        // it cuts ends there and not where the reader happens to be.
        holeBytes_ += ev.size;
      }
      any = true;
    }
    PublishHole();
    if (any) arrived_.Post();
  }

 private:
  void Run(std::stop_token stop) {
    bool disconnected = false;
    while (!stop.stop_requested()) {
      arrived_.Wait(kCheckEvery);
      Drain();
      // A stalled server only matters while a reception waits on it.
      if (disconnected || (core_->Stalled() && !IsRunning())) continue;
      if (watch_.Gone()) {
        Drain();  // what came before it went
        Disconnect();
        disconnected = true;
      }
    }
  }

  // Process callback: a hole that has its place in the stream now goes to the reader.
  void PublishHole() noexcept {
    if (holeBytes_ == 0) return;
    const std::size_t head = holeHead_.load(std::memory_order_relaxed);
    if (head - holeTail_.load(std::memory_order_acquire) < holes_.size()) {
      holes_[head % holes_.size()] = {ringWritten_, holeBytes_};
      holeHead_.store(head + 1, std::memory_order_release);
    } else {
      lost_.fetch_add(holeBytes_, std::memory_order_relaxed);  // too many to place: counted all the same
    }
    holeBytes_ = 0;
  }

  void Drain() {
    for (;;) {
      // Bytes up to the next hole, then the hole.
      const std::size_t tail = holeTail_.load(std::memory_order_relaxed);
      const bool hole = tail != holeHead_.load(std::memory_order_acquire);
      const Hole next = hole ? holes_[tail % holes_.size()] : Hole{};
      jack_ringbuffer_data_t vec[2];
      jack_ringbuffer_get_read_vector(ring_, vec);
      std::size_t total = vec[0].len + vec[1].len;
      if (hole) total = std::min<std::uint64_t>(total, next.at - ringRead_);
      const std::size_t first = std::min(total, vec[0].len);
      if (first) Receive({reinterpret_cast<const BYTE*>(vec[0].buf), first});
      if (total > first) Receive({reinterpret_cast<const BYTE*>(vec[1].buf), total - first});
      jack_ringbuffer_read_advance(ring_, total);
      ringRead_ += total;
      if (hole && ringRead_ == next.at) {
        CountLost(next.bytes);
        holeTail_.store(tail + 1, std::memory_order_release);
        continue;
      }
      if (total == 0) break;
    }
    if (const std::uint64_t lost = lost_.exchange(0, std::memory_order_relaxed)) CountLost(lost);
  }

  std::shared_ptr<JackCore> core_;
  jack_port_t* port_;
  PeerWatch watch_;  // reader only
  const std::uint64_t xrunsAtOpen_;
  jack_ringbuffer_t* ring_;
  int slot_ = -1;
  // Events the full ring could not take: where each run of them was in the
  // stream (bytes written to the ring before it) and how many bytes it held.
  struct Hole {
    std::uint64_t at = 0;
    std::uint64_t bytes = 0;
  };
  std::array<Hole, 64> holes_{};
  std::atomic<std::size_t> holeHead_{0}, holeTail_{0};
  std::atomic<std::uint64_t> lost_{0};  // holes that found no place
  std::uint64_t ringWritten_ = 0, holeBytes_ = 0;  // process callback only
  std::uint64_t ringRead_ = 0;                     // reader only
  Signal arrived_;
  std::jthread reader_;  // last: stopped in the destructor before the rest goes
};

class JackDriver final : public Driver {
 public:
  explicit JackDriver(std::shared_ptr<JackCore> core) : core_(std::move(core)) {}

  std::vector<std::string> OutputNames() override { return Names(JackPortIsInput, outputs_); }
  std::vector<std::string> InputNames() override { return Names(JackPortIsOutput, inputs_); }
  // The full "client:port" name, as jack_lsp and the patchbays show it.
  std::vector<std::vector<std::string>> OutputAliases() override { return Full(JackPortIsInput, outputs_); }
  std::vector<std::vector<std::string>> InputAliases() override { return Full(JackPortIsOutput, inputs_); }

  MMRESULT OpenOutput(std::size_t index, std::unique_ptr<OutputConnection>& out) override {
    std::string peer;
    if (const MMRESULT r = Peer(index, JackPortIsInput, outputs_, peer)) return r;
    jack_port_t* port = core_->Register(true);
    if (!port) return MMSYSERR_NOMEM;
    const std::uint32_t rate = MidiRateFromEnvironment();
    auto sink = std::make_unique<JackOutput>(core_, port, peer, rate);
    if (!sink->Usable()) return MMSYSERR_NOMEM;
    if (const MMRESULT r = Connect(jack_port_name(port), peer.c_str(), peer, port)) return r;
    out = std::make_unique<OutputPump>(std::move(sink), PumpConfig{.bytesPerSecond = rate, .clock = nullptr});
    return MMSYSERR_NOERROR;
  }

  MMRESULT OpenInput(std::size_t index, std::unique_ptr<InputConnection>& out) override {
    std::string peer;
    if (const MMRESULT r = Peer(index, JackPortIsOutput, inputs_, peer)) return r;
    jack_port_t* port = core_->Register(false);
    if (!port) return MMSYSERR_NOMEM;
    auto input = std::make_unique<JackInput>(core_, port, peer);
    if (!input->Usable()) return MMSYSERR_NOMEM;
    if (const MMRESULT r = Connect(peer.c_str(), jack_port_name(port), peer, port)) return r;
    out = std::move(input);
    return MMSYSERR_NOERROR;
  }

 private:
  std::vector<std::vector<std::string>> Full(unsigned long flags, std::vector<std::string>& listed) {
    std::vector<std::string> full = core_->List(flags);
    {
      std::lock_guard lock(mutex_);
      listed = full;
    }
    std::vector<std::vector<std::string>> out;
    for (std::string& n : full) out.push_back({std::move(n)});
    return out;
  }

  std::vector<std::string> Names(unsigned long flags, std::vector<std::string>& listed) {
    std::vector<std::string> full = core_->List(flags);
    std::vector<PortLabel> labels;
    labels.reserve(full.size());
    for (std::size_t i = 0; i < full.size(); ++i) labels.push_back({full[i], std::to_string(i + 1)});
    {
      std::lock_guard lock(mutex_);
      listed = full;
    }
    return ShortPortNames(labels);
  }

  // The port behind a device number of the list the caller saw last.
  MMRESULT Peer(std::size_t index, unsigned long flags, std::vector<std::string>& listed, std::string& peer) {
    if (core_->ServerGone()) return MMSYSERR_NODRIVER;
    std::lock_guard lock(mutex_);
    if (listed.empty()) listed = core_->List(flags);
    if (index >= listed.size()) return MMSYSERR_BADDEVICEID;
    peer = listed[index];
    return MMSYSERR_NOERROR;
  }

  MMRESULT Connect(const char* source, const char* destination, const std::string& peer, jack_port_t* ours) {
    if (core_->Connect(source, destination) == 0) {
      core_->WaitConnected(ours, peer);
      return MMSYSERR_NOERROR;
    }
    // The port went away since it was listed, or the server would not connect it.
    return jack_port_by_name(core_->Client(), peer.c_str()) ? MMSYSERR_ERROR : MMSYSERR_BADDEVICEID;
  }

  std::shared_ptr<JackCore> core_;
  std::mutex mutex_;
  std::vector<std::string> outputs_, inputs_;  // full names, as last listed
};

}  // namespace

std::unique_ptr<Driver> OpenJackDriver() {
  // libjack reports a missing server on stderr; the device list just stays empty.
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
  jack_status_t status{};
  jack_client_t* client = jack_client_open("Velmorax", JackNoStartServer, &status);
  if (!client) return nullptr;
  auto core = std::make_shared<JackCore>(client);
  if (!core->Start()) return nullptr;
  return std::make_unique<JackDriver>(std::move(core));
}

}  // namespace vmx::midi
