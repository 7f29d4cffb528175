#include "tests/integration/support/JackInstrument.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <errno.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace vmx::test {

namespace {
constexpr std::size_t kStoreBytes = 8u << 20;
constexpr std::size_t kStoreEvents = 1u << 17;

jack_client_t* Client(void* p) { return static_cast<jack_client_t*>(p); }
jack_port_t* Port(void* p) { return static_cast<jack_port_t*>(p); }
}  // namespace

const char* TestWorldVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) {
    // Started by hand: no world, no server; nothing it does would mean anything.
    std::fprintf(stderr,
                 "%s is not set: run this test through tests/integration/jack-world, which starts its JACK "
                 "server in a world of its own (CTest does), e.g. tests/integration/jack-world ./%s\n",
                 name, program_invocation_short_name);
    std::exit(2);
  }
  return value;
}

const char* TestJackServerName() { return TestWorldVariable("VMX_TEST_JACK_SERVER"); }

void UseTestJackServer(std::uint32_t bytesPerSecond) {
  setenv("VELMORAX_MIDI_API", "jack", 1);
  setenv("JACK_DEFAULT_SERVER", TestJackServerName(), 1);
  setenv("JACK_NO_START_SERVER", "1", 1);
  setenv("VELMORAX_MIDI_RATE", std::to_string(bytesPerSecond).c_str(), 1);
}

JackInstrument::JackInstrument(std::string name, std::string server)
    : JackInstrument(std::move(name), std::move(server), false) {}

JackInstrument::JackInstrument(std::string name, std::string server, bool realtime)
    : m_name(std::move(name)), m_recvStore(kStoreBytes), m_recvEvents(kStoreEvents) {
  jack_status_t status{};
  // The server is named explicitly: whatever the environment says, a user's
  // server is never used.
  jack_client_t* c = jack_client_open(
      m_name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackUseExactName | JackServerName), &status,
      server.c_str());
  if (!c) {
    m_error = "cannot open JACK client " + m_name + " on server " + server + " (status " +
             std::to_string(static_cast<unsigned>(status)) + "); is the test fixture's server running?";
    return;
  }
  m_in = jack_port_register(c, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  m_out = jack_port_register(c, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  jack_on_shutdown(
      c, [](void* self) { static_cast<JackInstrument*>(self)->m_shutDown.store(true); }, this);
  if (realtime) {
    jack_set_thread_init_callback(
        c,
        [](void*) {
          sched_param p{};
          p.sched_priority = 20;
          pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
        },
        nullptr);
  }
  m_rtClient = c;
  if (!m_in || !m_out || jack_set_process_callback(c, &JackInstrument::ProcessThunk, this) != 0 ||
      jack_activate(c) != 0) {
    m_error = "cannot set up JACK client " + m_name;
    jack_client_close(c);
    return;
  }
  m_sampleRate = jack_get_sample_rate(c);
  m_client = c;
}

JackInstrument::~JackInstrument() { Vanish(); }

void JackInstrument::Vanish() {
  if (!m_client) return;
  jack_client_close(Client(m_client));
  m_client = nullptr;
}

std::string JackInstrument::Error() const {
  if (!m_error.empty()) return m_error;
  if (m_recvOverflow.load()) return "the instrument's record of received bytes overflowed";
  if (m_shutDown.load()) return "the server shut the instrument's client down (a process cycle too late?)";
  return {};
}

int JackInstrument::ProcessThunk(jack_nframes_t frames, void* self) {
  return static_cast<JackInstrument*>(self)->Process(frames);
}

int JackInstrument::Process(jack_nframes_t frames) {
  Receive(jack_port_get_buffer(Port(m_in), frames));
  Transmit(jack_port_get_buffer(Port(m_out), frames));
  return 0;
}

void JackInstrument::Receive(void* buffer) {
  const std::uint32_t count = jack_midi_get_event_count(buffer);
  const std::size_t firstEvent = m_recvEventCount.load(std::memory_order_relaxed);
  std::size_t bytes = m_recvBytes.load(std::memory_order_relaxed);
  std::size_t events = firstEvent;
  const jack_nframes_t cycle = count ? jack_last_frame_time(Client(m_rtClient)) : 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t ev;
    if (jack_midi_event_get(&ev, buffer, i) != 0) continue;
    if (bytes + ev.size > m_recvStore.size() || events == m_recvEvents.size()) {
      m_recvOverflow.store(true);
      continue;
    }
    std::memcpy(m_recvStore.data() + bytes, ev.buffer, ev.size);
    m_recvEvents[events] = {bytes, ev.size, {}, cycle + ev.time};
    bytes += ev.size;
    ++events;
  }
  // Stamped once the bytes are in hand, so an arrival time is never earlier
  // than the moment the sender let them go, however JACK overlaps its cycles.
  const Clock::time_point now = Clock::now();
  for (std::size_t e = firstEvent; e < events; ++e) m_recvEvents[e].arrival = now;
  m_recvEventCount.store(events, std::memory_order_release);
  m_recvBytes.store(bytes, std::memory_order_release);
}

void JackInstrument::Transmit(void* buffer) {
  jack_midi_clear_buffer(buffer);
  std::unique_lock lock(m_jobsMutex, std::try_to_lock);
  if (!lock.owns_lock()) return;  // a Send is appending; next cycle
  std::size_t sentThisCycle = 0;
  while (m_jobIndex < m_jobs.size()) {
    const Job& job = m_jobs[m_jobIndex];
    if (m_jobOffset == job.bytes.size()) {
      ++m_jobIndex;
      m_jobOffset = 0;
      continue;
    }
    const SendOptions& o = job.options;
    const std::uint8_t* p = job.bytes.data() + m_jobOffset;
    const std::size_t left = job.bytes.size() - m_jobOffset;
    std::size_t n = 1;
    if (!(o.realtimeAsEvents && p[0] >= 0xF8)) {
      n = std::min(left, std::max<std::size_t>(1, o.eventBytes));
      for (std::size_t k = 0; k < n; ++k) {
        if (o.realtimeAsEvents && k > 0 && p[k] >= 0xF8) {
          n = k;
          break;
        }
        if (o.splitAtMessageEnd && p[k] == 0xF7) {
          n = k + 1;
          break;
        }
      }
    }
    if (sentThisCycle > 0 && sentThisCycle + n > o.bytesPerCycle) break;
    if (n > jack_midi_max_event_size(buffer)) break;  // the port buffer is full: next cycle
    if (jack_midi_event_write(buffer, 0, p, n) != 0) break;
    m_jobOffset += n;
    sentThisCycle += n;
    m_sentBytes.fetch_add(n, std::memory_order_release);
  }
}

void JackInstrument::Send(Bytes bytes, SendOptions options) {
  std::lock_guard lock(m_jobsMutex);
  m_jobs.push_back({std::move(bytes), options});
}

Bytes JackInstrument::Received() const {
  const std::size_t n = m_recvBytes.load(std::memory_order_acquire);
  return Bytes(m_recvStore.begin(), m_recvStore.begin() + static_cast<std::ptrdiff_t>(n));
}

std::vector<JackInstrument::Event> JackInstrument::Events() const {
  const std::size_t n = m_recvEventCount.load(std::memory_order_acquire);
  std::vector<Event> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const EventRecord& r = m_recvEvents[i];
    const auto first = m_recvStore.begin() + static_cast<std::ptrdiff_t>(r.offset);
    out.push_back({r.arrival, Bytes(first, first + static_cast<std::ptrdiff_t>(r.size)), r.frame});
  }
  return out;
}

bool JackInstrument::WaitFor(const std::atomic<std::size_t>& counter, std::size_t n,
                             std::chrono::milliseconds timeout) const {
  const auto deadline = Clock::now() + timeout;
  while (counter.load(std::memory_order_acquire) < n) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool JackInstrument::WaitReceived(std::size_t n, std::chrono::milliseconds timeout) const {
  return WaitFor(m_recvBytes, n, timeout);
}

bool JackInstrument::WaitSent(std::size_t n, std::chrono::milliseconds timeout) const {
  return WaitFor(m_sentBytes, n, timeout);
}

Bytes MakeSysEx(std::size_t size, std::uint8_t seed) {
  Bytes m(std::max<std::size_t>(size, 2));
  m.front() = 0xF0;
  for (std::size_t i = 1; i + 1 < m.size(); ++i) m[i] = static_cast<std::uint8_t>((i * 7 + seed * 13 + i / 128) & 0x7F);
  m.back() = 0xF7;
  return m;
}

Bytes WithRealtime(const Bytes& bytes, std::size_t every, std::uint8_t rt) {
  Bytes out;
  out.reserve(bytes.size() + bytes.size() / std::max<std::size_t>(every, 1) + 1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && every > 0 && i % every == 0) out.push_back(rt);
    out.push_back(bytes[i]);
  }
  return out;
}

}  // namespace vmx::test
