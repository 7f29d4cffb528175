#include "platform/midi/alsa/AlsaDriver.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/midi/InputAssembler.h"
#include "platform/midi/OutputPump.h"
#include "platform/midi/Pacer.h"
#include "platform/midi/alsa/AlsaEvents.h"

namespace vmx::midi {

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr auto kRetryWait = 5ms;   // a receiver with no room gets this long before we try again
constexpr auto kStallLimit = 5s;   // one that takes nothing this long has stopped
constexpr auto kInputWait = 200ms;

// Fed to the assembler for a channel or system-common event: a status byte
// that ends an unfinished System-Exclusive message, as on the cable, and is
// itself dropped.
constexpr BYTE kEndsMessage[] = {0x80};

// One open connection as the reader thread sees it.
struct Watch {
  SeqAddress peer;
  int ourPort = -1;
  bool output = true;
  InputAssembler* input = nullptr;
  std::atomic<bool> gone{false};
  std::atomic<bool> cancelled{false};  // the output is closing: a send waiting for room gives up
};

MMRESULT OpenError(int err) {
  switch (-err) {
    case EBUSY:
    case EPERM:
    case EACCES:
      return MMSYSERR_ALLOCATED;  // held exclusively, or refusing us
    case ENOENT:
    case ENXIO:
    case EINVAL:
      return MMSYSERR_BADDEVICEID;  // gone since it was listed
    case ENOMEM:
      return MMSYSERR_NOMEM;
    default:
      return MMSYSERR_ERROR;
  }
}

// Our client and what its connections share; lives until the last of them closes.
class AlsaCore {
 public:
  explicit AlsaCore(std::unique_ptr<Seq> seq) : m_seq(std::move(seq)), m_me(m_seq->ClientId()) {}

  ~AlsaCore() {
    if (m_reader.joinable()) {
      m_reader.request_stop();
      m_seq->Wake();
      m_reader.join();
    }
    if (m_control >= 0) m_seq->DeletePort(m_control);
  }

  // Watches the system's announcements, so that a port or client that goes
  // away ends its connections at once.
  bool Start() {
    m_control = m_seq->CreatePort("Velmorax", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT);
    if (m_control < 0) return false;
    if (m_seq->Subscribe({SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE}, {m_me, m_control}) < 0) return false;
    m_reader = std::jthread([this](std::stop_token stop) { Run(stop); });
    return true;
  }

  int Me() const { return m_me; }

  std::vector<SeqPortInfo> Ports() {
    std::lock_guard lock(m_seqMutex);
    return m_seq->Ports();
  }

  int CreatePort(const char* name, unsigned capability) {
    std::lock_guard lock(m_seqMutex);
    return m_seq->CreatePort(name, capability);
  }

  int Subscribe(SeqAddress sender, SeqAddress dest) {
    std::lock_guard lock(m_seqMutex);
    return m_seq->Subscribe(sender, dest);
  }

  void Close(const Watch& w) {
    std::lock_guard lock(m_seqMutex);
    if (w.output)
      m_seq->Unsubscribe({m_me, w.ourPort}, w.peer);
    else
      m_seq->Unsubscribe(w.peer, {m_me, w.ourPort});
    m_seq->DeletePort(w.ourPort);
  }

  void Register(Watch* w) {
    std::lock_guard lock(m_watchMutex);
    m_watches[w->ourPort] = w;
  }

  // After this the reader thread no longer calls into w.
  void Unregister(const Watch* w) {
    std::lock_guard lock(m_watchMutex);
    m_watches.erase(w->ourPort);
  }

  // Sends one event, waiting while the receiver has no room: back-pressure,
  // never a dropped event.
  MMRESULT Send(snd_seq_event_t& ev, const Watch& w) {
    const auto start = Steady::now();
    for (;;) {
      if (w.gone.load(std::memory_order_acquire)) return MIDIERR_DISCONNECTED;
      if (w.cancelled.load(std::memory_order_acquire)) return MIDIERR_NOTREADY;
      bool sent = false;
      if (const MMRESULT r = TrySend(ev, w, sent)) return r;
      if (sent) return MMSYSERR_NOERROR;
      if (Steady::now() - start > kStallLimit) return MIDIERR_NOTREADY;
      std::this_thread::sleep_for(kRetryWait);
    }
  }

  // One attempt: sent is false when the receiver has no room now (nothing
  // was delivered); an error when the port is gone.
  MMRESULT TrySend(snd_seq_event_t& ev, const Watch& w, bool& sent) {
    sent = false;
    if (w.gone.load(std::memory_order_acquire)) return MIDIERR_DISCONNECTED;
    int r;
    {
      std::lock_guard lock(m_seqMutex);
      r = m_seq->Output(ev);
    }
    if (r >= 0) {
      sent = true;
      return MMSYSERR_NOERROR;
    }
    return r == -EAGAIN || r == -ENOMEM ? MMSYSERR_NOERROR : MIDIERR_DISCONNECTED;
  }

 private:
  void Run(std::stop_token stop) {
    while (!stop.stop_requested()) {
      snd_seq_event_t* ev = nullptr;
      const int r = m_seq->Input(&ev, kInputWait);
      if (r == 1 && ev) {
        Dispatch(*ev);
      } else if (r == -ENOSPC) {
        // Our input pool overflowed and the kernel dropped every event it held;
        // it does not say how many bytes they were, so it counts as an
        // overrun. A message under way has a hole now: it ends here, and the
        // rest of it that still comes is dropped.
        std::lock_guard lock(m_watchMutex);
        for (auto& [port, w] : m_watches)
          if (w->input) w->input->CountOverrun();
      } else if (r < 0) {
        std::this_thread::sleep_for(kInputWait);  // a failing sequencer is not asked in a tight loop
      }
    }
  }

  void Dispatch(const snd_seq_event_t& ev) {
    if (ev.source.client == SND_SEQ_CLIENT_SYSTEM && ev.source.port == SND_SEQ_PORT_SYSTEM_ANNOUNCE) {
      Announce(ev);
      return;
    }
    std::lock_guard lock(m_watchMutex);
    const auto it = m_watches.find(ev.dest.port);
    if (it == m_watches.end() || !it->second->input) return;
    switch (ClassifyInput(ev)) {
      case InputMeaning::SysEx:
        it->second->input->Receive({static_cast<const BYTE*>(ev.data.ext.ptr), ev.data.ext.len});
        break;
      case InputMeaning::EndsSysEx:
        it->second->input->Receive(kEndsMessage);
        break;
      case InputMeaning::Ignore:
        break;
    }
  }

  void Announce(const snd_seq_event_t& ev) {
    std::lock_guard lock(m_watchMutex);
    for (auto& [port, w] : m_watches) {
      bool gone = false;
      switch (ev.type) {
        case SND_SEQ_EVENT_CLIENT_EXIT:
          gone = ev.data.addr.client == w->peer.client;
          break;
        case SND_SEQ_EVENT_PORT_EXIT:
          gone = ev.data.addr.client == w->peer.client && ev.data.addr.port == w->peer.port;
          break;
        case SND_SEQ_EVENT_PORT_UNSUBSCRIBED: {
          // Someone else took our connection apart.
          const SeqAddress sender{ev.data.connect.sender.client, ev.data.connect.sender.port};
          const SeqAddress dest{ev.data.connect.dest.client, ev.data.connect.dest.port};
          const SeqAddress ours{m_me, w->ourPort};
          gone = w->output ? (sender == ours && dest == w->peer) : (sender == w->peer && dest == ours);
          break;
        }
        default:
          break;
      }
      if (!gone || w->gone.exchange(true)) continue;
      if (w->input) w->input->Disconnect();
    }
  }

  std::unique_ptr<Seq> m_seq;
  const int m_me;
  std::mutex m_seqMutex;  // every sequencer call but Input, which only the reader thread makes
  std::mutex m_watchMutex;
  std::map<int, Watch*> m_watches;  // by our port
  int m_control = -1;
  std::jthread m_reader;
};

class AlsaOutput final : public OutputSink {
 public:
  AlsaOutput(std::shared_ptr<AlsaCore> core, int ourPort, SeqAddress peer) : m_core(std::move(core)) {
    m_watch.peer = peer;
    m_watch.ourPort = ourPort;
    m_watch.output = true;
    m_core->Register(&m_watch);
  }
  ~AlsaOutput() override {
    m_core->Unregister(&m_watch);
    m_core->Close(m_watch);
  }

  std::size_t MaxPiece() const override { return kAlsaSysExEventBytes; }
  // A send waiting for the receiver's room ends within one retry wait.
  void Cancel() override { m_watch.cancelled.store(true, std::memory_order_release); }

  MMRESULT Write(std::span<const BYTE> bytes, Kind kind) override {
    if (kind == Kind::Channel) {
      snd_seq_event_t ev = ShortEvent(bytes);
      return m_core->Send(ev, m_watch);
    }
    while (!bytes.empty()) {
      const std::size_t n = NextSysExEvent(bytes);
      snd_seq_event_t ev = Blank();
      SetRaw(ev, bytes.first(n));
      if (const MMRESULT r = m_core->Send(ev, m_watch)) return r;
      bytes = bytes.subspan(n);
    }
    return MMSYSERR_NOERROR;
  }

  // The sequencer is non-blocking: whole events while the receiver has room.
  MMRESULT WriteNow(std::span<const BYTE> bytes, Kind kind, std::size_t& taken) override {
    taken = 0;
    bool sent = false;
    if (kind == Kind::Channel) {
      snd_seq_event_t ev = ShortEvent(bytes);
      const MMRESULT r = m_core->TrySend(ev, m_watch, sent);
      if (sent) taken = bytes.size();
      return r;
    }
    while (taken < bytes.size()) {
      const std::size_t n = NextSysExEvent(bytes.subspan(taken));
      snd_seq_event_t ev = Blank();
      SetRaw(ev, bytes.subspan(taken, n));
      if (const MMRESULT r = m_core->TrySend(ev, m_watch, sent)) return r;
      if (!sent) break;
      taken += n;
    }
    return MMSYSERR_NOERROR;
  }

 private:
  snd_seq_event_t ShortEvent(std::span<const BYTE> message) const {
    snd_seq_event_t ev = Blank();
    if (!EncodeShortMessage(message, ev)) SetRaw(ev, message);  // no event type for it: its bytes as they are
    return ev;
  }
  snd_seq_event_t Blank() const {
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    snd_seq_ev_set_source(&ev, m_watch.ourPort);
    snd_seq_ev_set_subs(&ev);
    snd_seq_ev_set_direct(&ev);
    return ev;
  }
  static void SetRaw(snd_seq_event_t& ev, std::span<const BYTE> bytes) {
    snd_seq_ev_set_sysex(&ev, static_cast<unsigned>(bytes.size()), const_cast<BYTE*>(bytes.data()));
  }

  std::shared_ptr<AlsaCore> m_core;
  Watch m_watch;
};

class AlsaInput final : public InputAssembler {
 public:
  AlsaInput(std::shared_ptr<AlsaCore> core, int ourPort, SeqAddress peer) : m_core(std::move(core)) {
    m_watch.peer = peer;
    m_watch.ourPort = ourPort;
    m_watch.output = false;
    m_watch.input = this;
    m_core->Register(&m_watch);
  }
  ~AlsaInput() override {
    m_core->Unregister(&m_watch);
    m_core->Close(m_watch);
  }

 private:
  std::shared_ptr<AlsaCore> m_core;
  Watch m_watch;
};

class AlsaDriver final : public Driver {
 public:
  explicit AlsaDriver(std::shared_ptr<AlsaCore> core) : m_core(std::move(core)) {}

  std::vector<std::string> OutputNames() override { return AlsaDeviceNames(List(true)); }
  std::vector<std::string> InputNames() override { return AlsaDeviceNames(List(false)); }
  std::vector<std::vector<std::string>> OutputAliases() override { return AlsaPortAliases(List(true)); }
  std::vector<std::vector<std::string>> InputAliases() override { return AlsaPortAliases(List(false)); }

  MMRESULT OpenOutput(std::size_t index, std::unique_ptr<OutputConnection>& out) override {
    SeqAddress peer;
    if (const MMRESULT r = Peer(index, true, peer)) return r;
    const int port = m_core->CreatePort("Velmorax out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
    if (port < 0) return OpenError(port);
    auto sink = std::make_unique<AlsaOutput>(m_core, port, peer);
    if (const int r = m_core->Subscribe({m_core->Me(), port}, peer); r < 0) return OpenError(r);
    out = std::make_unique<OutputPump>(std::move(sink),
                                       PumpConfig{.bytesPerSecond = MidiRate(), .clock = nullptr});
    return MMSYSERR_NOERROR;
  }

  MMRESULT OpenInput(std::size_t index, std::unique_ptr<InputConnection>& out) override {
    SeqAddress peer;
    if (const MMRESULT r = Peer(index, false, peer)) return r;
    const int port = m_core->CreatePort("Velmorax in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
    if (port < 0) return OpenError(port);
    auto input = std::make_unique<AlsaInput>(m_core, port, peer);
    if (const int r = m_core->Subscribe(peer, {m_core->Me(), port}); r < 0) return OpenError(r);
    out = std::move(input);
    return MMSYSERR_NOERROR;
  }

 private:
  std::vector<SeqPortInfo> List(bool outputs) {
    std::vector<SeqPortInfo> ports = SelectPorts(m_core->Ports(), m_core->Me(), outputs);
    std::lock_guard lock(m_mutex);
    (outputs ? m_outputs : m_inputs) = ports;
    return ports;
  }

  // The port behind a device number of the list the caller saw last.
  MMRESULT Peer(std::size_t index, bool outputs, SeqAddress& peer) {
    std::unique_lock lock(m_mutex);
    if ((outputs ? m_outputs : m_inputs).empty()) {
      lock.unlock();
      List(outputs);
      lock.lock();
    }
    const std::vector<SeqPortInfo>& listed = outputs ? m_outputs : m_inputs;
    if (index >= listed.size()) return MMSYSERR_BADDEVICEID;
    peer = listed[index].address;
    return MMSYSERR_NOERROR;
  }

  std::shared_ptr<AlsaCore> m_core;
  std::mutex m_mutex;
  std::vector<SeqPortInfo> m_outputs, m_inputs;  // as last listed
};

}  // namespace

std::unique_ptr<Driver> MakeAlsaDriver(std::unique_ptr<Seq> seq) {
  if (!seq) return nullptr;
  auto core = std::make_shared<AlsaCore>(std::move(seq));
  if (!core->Start()) return nullptr;
  return std::make_unique<AlsaDriver>(std::move(core));
}

std::unique_ptr<Driver> OpenAlsaDriver(int* error) {
  int openError = 0;
  auto driver = MakeAlsaDriver(OpenSystemSeq(&openError));
  if (!driver && error) *error = openError ? openError : EIO;
  return driver;
}

}  // namespace vmx::midi
