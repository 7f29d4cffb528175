// Unpaced sending to a JACK port against the port's own ceiling, measured in
// the same run: 16 MiB of System-Exclusive messages of mixed sizes go to a
// recording client, once with SendFile (VELMORAX_MIDI_RATE=0) and once from a
// plain JACK client that puts the same bytes, cut into the same events, into
// every cycle's buffer as far as it holds. Five rounds each, taken in turn;
// prints the medians and their ratio (target at least 0.95). The recorder
// checks every byte against what was sent.
//
//   bench_send_jack [MiB [RATE]]
//
// With RATE (bytes a second) SendFile runs at that pace instead, and is
// measured against the lower of the rate and the plain client's figure.
// Runs on a private JACK server of its own (the dummy backend, as the tests'),
// or on the one JACK_DEFAULT_SERVER names.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"

namespace {

using namespace std::chrono_literals;

double Now() { return bench::WallSeconds(); }

// Counts and checks what arrives; notes when the last expected byte came.
class Recorder {
 public:
  explicit Recorder(jack_client_t* c) : m_port(jack_port_register(c, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0)) {}
  void Expect(const bench::Bytes* bytes) {
    m_expected = bytes;
    m_got.store(0);
    m_wrong.store(false);
    m_done.store(0);
  }
  void Process(jack_nframes_t frames) {
    void* buf = jack_port_get_buffer(m_port, frames);
    const std::uint32_t n = jack_midi_get_event_count(buf);
    std::size_t got = m_got.load(std::memory_order_relaxed);
    for (std::uint32_t i = 0; i < n; ++i) {
      jack_midi_event_t ev;
      if (jack_midi_event_get(&ev, buf, i) != 0) continue;
      if (!m_expected || got + ev.size > m_expected->size() || std::memcmp(m_expected->data() + got, ev.buffer, ev.size) != 0)
        m_wrong.store(true);
      got += ev.size;
    }
    if (n) {
      m_got.store(got, std::memory_order_release);
      if (m_expected && got >= m_expected->size() && m_done.load() == 0) m_done.store(Now());
    }
  }
  // Seconds at which the last byte arrived, 0 on a timeout.
  double WaitDone(double timeout) {
    const double until = Now() + timeout;
    while (m_done.load() == 0 && Now() < until) std::this_thread::sleep_for(1ms);
    return m_done.load();
  }
  bool Wrong() const { return m_wrong.load() || m_got.load() != (m_expected ? m_expected->size() : 0); }
  std::string Name(jack_client_t* c) const { return std::string(jack_get_client_name(c)) + ":in"; }

 private:
  jack_port_t* m_port;
  const bench::Bytes* m_expected = nullptr;
  std::atomic<std::size_t> m_got{0};
  std::atomic<bool> m_wrong{false};
  std::atomic<double> m_done{0};
};

// A plain client: the events in order, as many each cycle as its buffer holds.
class PlainSender {
 public:
  explicit PlainSender(jack_client_t* c) : m_port(jack_port_register(c, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0)) {}
  void Start(const bench::Bytes* bytes, std::vector<std::pair<std::size_t, std::size_t>> events) {
    m_bytes = bytes;
    m_events = std::move(events);
    m_next.store(0);
    m_running.store(true, std::memory_order_release);
  }
  void Stop() { m_running.store(false); }
  void Process(jack_nframes_t frames) {
    void* buf = jack_port_get_buffer(m_port, frames);
    jack_midi_clear_buffer(buf);
    if (!m_running.load(std::memory_order_acquire)) return;
    std::size_t i = m_next.load(std::memory_order_relaxed);
    while (i < m_events.size()) {
      const auto [offset, size] = m_events[i];
      if (size > jack_midi_max_event_size(buf)) break;
      jack_midi_data_t* out = jack_midi_event_reserve(buf, 0, size);
      if (!out) break;
      std::memcpy(out, m_bytes->data() + offset, size);
      ++i;
    }
    m_next.store(i, std::memory_order_relaxed);
  }
  const char* Name() const { return jack_port_name(m_port); }

 private:
  jack_port_t* m_port;
  const bench::Bytes* m_bytes = nullptr;
  std::vector<std::pair<std::size_t, std::size_t>> m_events;
  std::atomic<std::size_t> m_next{0};
  std::atomic<bool> m_running{false};
};

struct Clients {
  Recorder* recorder = nullptr;
  PlainSender* plain = nullptr;
};

int ProcessBoth(jack_nframes_t frames, void* arg) {
  auto* c = static_cast<Clients*>(arg);
  c->plain->Process(frames);
  c->recorder->Process(frames);
  return 0;
}

// The events the driver makes of a dump: a message whole while it fits
// comfortably in a cycle's buffer, otherwise in 256-byte pieces.
std::vector<std::pair<std::size_t, std::size_t>> CutLikeTheDriver(const bench::Bytes& b, std::size_t whole) {
  std::vector<std::pair<std::size_t, std::size_t>> events;
  std::size_t start = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (b[i] != 0xF7) continue;
    const std::size_t len = i + 1 - start;
    if (len <= whole) {
      events.emplace_back(start, len);
    } else {
      for (std::size_t p = start; p <= i; p += 256) events.emplace_back(p, std::min<std::size_t>(256, i + 1 - p));
    }
    start = i + 1;
  }
  return events;
}

WORD FindOut(CMidi& m, const std::string& name) {
  for (UINT i = 0; i < m.GetOutDeviceCount(); ++i) {
    const char* n = m.GetOutDeviceName(static_cast<WORD>(i));
    if (n && name == n) return static_cast<WORD>(i);
  }
  std::fprintf(stderr, "no output named %s\n", name.c_str());
  std::exit(2);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
  const std::string rate = argc > 2 ? argv[2] : "0";
  std::string server;
  bool own = false;
  if (const char* s = std::getenv("JACK_DEFAULT_SERVER")) {
    server = s;
  } else {
    server = "vmx-bench-" + std::to_string(::getpid());
    const std::string dir = "/tmp/" + server;
    const std::string cmd = std::string(VMX_JACK_SERVER_SCRIPT) + " start " + server + " " + dir + " >/dev/null";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "cannot start a JACK server (%s)\n", cmd.c_str());
      return 2;
    }
    own = true;
    ::setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
  }
  ::setenv("JACK_NO_START_SERVER", "1", 1);
  ::setenv("VELMORAX_MIDI_API", "jack", 1);
  ::setenv("VELMORAX_MIDI_RATE", rate.c_str(), 1);
  int status = 1;
  {
    // Messages of mixed sizes: short ones, ones that go whole, ones cut in pieces.
    bench::Bytes dump;
    const std::size_t target = mib << 20;
    const std::size_t sizes[] = {6, 300, 1000, 40, 2048, 600, 8000, 250, 12, 3000};
    for (std::size_t k = 0; dump.size() < target; ++k) {
      const auto m = bench::Messages(1, std::min<std::size_t>(sizes[k % std::size(sizes)], std::max<std::size_t>(target - dump.size(), 2)));
      dump.insert(dump.end(), m.begin(), m.end());
    }
    const std::string path = bench::TempFile("jack.syx", dump);

    jack_status_t st{};
    jack_client_t* client = jack_client_open("vmxbench", JackNoStartServer, &st);
    if (!client) {
      std::fprintf(stderr, "cannot open a JACK client on %s\n", server.c_str());
      return 2;
    }
    Recorder recorder(client);
    PlainSender plain(client);
    Clients both{&recorder, &plain};
    jack_set_process_callback(client, &ProcessBoth, &both);
    jack_activate(client);
    const std::string recIn = recorder.Name(client);
    jack_connect(client, plain.Name(), recIn.c_str());
    const std::size_t whole = std::min<std::size_t>(4096, std::max<std::size_t>(jack_port_type_get_buffer_size(client, JACK_DEFAULT_MIDI_TYPE) / 4, 256));
    const auto events = CutLikeTheDriver(dump, whole);

    CMidi midi;
    if (!midi.OpenOut(FindOut(midi, recIn))) {
      std::fprintf(stderr, "cannot open %s: %s\n", recIn.c_str(), midi.m_status.text.c_str());
      return 2;
    }
    std::this_thread::sleep_for(100ms);  // the connection is in the graph
    std::vector<double> ours, theirs, oursCpu;
    bool ok = true;
    for (int round = 0; round < 5; ++round) {
      recorder.Expect(&dump);
      const double t0 = Now(), c0 = bench::ProcessCpuSeconds();
      const bool sent = midi.SendFile(path);
      const double t1 = recorder.WaitDone(60);
      const double cpu = bench::ProcessCpuSeconds() - c0;
      if (!sent || t1 == 0 || recorder.Wrong()) {
        std::fprintf(stderr, "round %d: SendFile %s, %s\n", round, sent ? "ok" : "FAILED",
                     recorder.Wrong() ? "bytes wrong or missing" : "all bytes");
        ok = false;
        break;
      }
      ours.push_back(static_cast<double>(dump.size()) / (t1 - t0));
      oursCpu.push_back(cpu / (t1 - t0));

      recorder.Expect(&dump);
      const double p0 = Now();
      plain.Start(&dump, events);
      const double p1 = recorder.WaitDone(60);
      plain.Stop();
      if (p1 == 0 || recorder.Wrong()) {
        std::fprintf(stderr, "round %d: the plain client's bytes wrong or missing\n", round);
        ok = false;
        break;
      }
      theirs.push_back(static_cast<double>(dump.size()) / (p1 - p0));
      std::printf("  round %d: SendFile %.2f MB/s, plain client %.2f MB/s\n", round, ours.back() / 1e6, theirs.back() / 1e6);
    }
    midi.CloseOut();
    jack_deactivate(client);
    jack_client_close(client);
    if (ok) {
      const double a = Median(ours), b = Median(theirs);
      const double paced = std::strtod(rate.c_str(), nullptr);
      const double ceiling = paced > 0 ? std::min(paced, b) : b;
      std::printf("JACK send of %zu bytes (%zu events) at %s, medians of 5 on server %s\n", dump.size(), events.size(),
                  paced > 0 ? (rate + " bytes/s").c_str() : "no pace", server.c_str());
      std::printf("  SendFile      %.2f MB/s (process CPU / wall %.2f)\n", a / 1e6, Median(oursCpu));
      std::printf("  plain client  %.2f MB/s (the port's ceiling)\n", b / 1e6);
      std::printf("  ratio         %.3f to %s  (target >= 0.95)\n", a / ceiling, paced > 0 && paced < b ? "the rate" : "the port");
      status = a / ceiling >= 0.95 ? 0 : 1;
    }
  }
  if (own) {
    const std::string cmd = std::string(VMX_JACK_SERVER_SCRIPT) + " stop " + server + " /tmp/" + server + " >/dev/null";
    std::system(cmd.c_str());
  }
  return status;
}
