// The plain JACK client the benchmarks measure Velmorax against: libjack and
// nothing else, doing only what the job needs.
//
//   bench_jack_plain send FILE [DESTINATION]
//       once "go" comes on stdin, reads FILE and puts its bytes into its port
//       "out", cut as Velmorax's driver cuts them (a System-Exclusive message
//       whole up to a quarter of the port's buffer, at most 4096 bytes, else
//       in 256-byte pieces), as many events a cycle as the buffer holds.
//   bench_jack_plain record FILE BYTES [SOURCE]
//       writes the bytes of the events reaching its port "in" to FILE
//       (process callback -> ring -> writer thread), until BYTES have come.
//
// It connects to DESTINATION or from SOURCE itself, then prints
// "ready PORT" with its own port's full name; at the end
// "cpu SECONDS" (its process's CPU time since ready) and "done". The sender
// keeps its port until its stdin closes, so that a receiver sees no port go.
#include <fcntl.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

double Cpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// libjack says so on stderr whenever a buffer is full, which here is every cycle.
void Quiet(const char*) {}

void Nap() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

jack_client_t* g_client = nullptr;
jack_port_t* g_port = nullptr;
std::atomic<unsigned long> g_cycles{0};

// send
std::vector<unsigned char> g_bytes;
std::size_t g_whole = 0;  // the longest message that goes as one event
std::atomic<bool> g_go{false};
std::size_t g_next = 0;      // process callback only: the next byte to go
std::size_t g_longLeft = 0;  // and of a message going in pieces, the bytes still to go

bool Put(void* buf, std::size_t n) {
  jack_midi_data_t* out = jack_midi_event_reserve(buf, 0, n);
  if (!out) return false;
  std::memcpy(out, g_bytes.data() + g_next, n);
  g_next += n;
  return true;
}
std::atomic<unsigned long> g_sentAt{0};  // the cycle after the last event, 0 before

// record
jack_ringbuffer_t* g_ring = nullptr;
sem_t g_arrived;
std::atomic<bool> g_overflow{false};

// Cuts the events as it goes: at a message's start its F7 tells whether it
// goes whole or in pieces.
int ProcessSend(jack_nframes_t frames, void*) {
  void* buf = jack_port_get_buffer(g_port, frames);
  jack_midi_clear_buffer(buf);
  const unsigned long cycle = g_cycles.fetch_add(1) + 1;
  if (!g_go.load(std::memory_order_acquire) || g_sentAt.load(std::memory_order_relaxed)) return 0;
  const std::size_t size = g_bytes.size();
  while (g_next < size) {
    if (g_longLeft == 0) {
      const void* f7 = std::memchr(g_bytes.data() + g_next, 0xF7, size - g_next);
      const std::size_t len = f7 ? static_cast<std::size_t>(static_cast<const unsigned char*>(f7) - g_bytes.data()) + 1 - g_next
                                 : size - g_next;
      if (len > g_whole) g_longLeft = len;
      else if (!Put(buf, len)) break;
      else continue;
    }
    const std::size_t piece = std::min<std::size_t>(256, g_longLeft);
    if (!Put(buf, piece)) break;
    g_longLeft -= piece;
  }
  if (g_next == size) g_sentAt.store(cycle, std::memory_order_release);
  return 0;
}

int ProcessRecord(jack_nframes_t frames, void*) {
  void* buf = jack_port_get_buffer(g_port, frames);
  const std::uint32_t n = jack_midi_get_event_count(buf);
  for (std::uint32_t i = 0; i < n; ++i) {
    jack_midi_event_t ev;
    if (jack_midi_event_get(&ev, buf, i) != 0) continue;
    if (jack_ringbuffer_write(g_ring, reinterpret_cast<const char*>(ev.buffer), ev.size) != ev.size)
      g_overflow.store(true);
  }
  if (n) sem_post(&g_arrived);
  g_cycles.fetch_add(1);
  return 0;
}

bool ReadFile(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return false;
  g_bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < g_bytes.size()) {
    const ssize_t n = ::read(fd, g_bytes.data() + got, g_bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got == g_bytes.size();
}

// Returns once the connection is in the graph and a few cycles ran with it.
bool Connect(const char* from, const char* to) {
  if (jack_connect(g_client, from, to) != 0) return false;
  for (int i = 0; i < 5000 && !jack_port_connected(g_port); ++i) Nap();
  const unsigned long seen = g_cycles.load();
  for (int i = 0; i < 5000 && g_cycles.load() < seen + 3; ++i) Nap();
  return jack_port_connected(g_port) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  const bool send = mode == "send";
  if (!send && !(mode == "record" && argc > 3)) {
    std::fprintf(stderr, "usage: bench_jack_plain send FILE [DESTINATION] | record FILE BYTES [SOURCE]\n");
    return 2;
  }
  jack_set_error_function(Quiet);
  jack_status_t status{};
  g_client = jack_client_open(send ? "plain-send" : "plain-record", JackNoStartServer, &status);
  if (!g_client) {
    std::fprintf(stderr, "bench_jack_plain: no JACK server\n");
    return 2;
  }
  g_port = jack_port_register(g_client, send ? "out" : "in", JACK_DEFAULT_MIDI_TYPE,
                              send ? JackPortIsOutput : JackPortIsInput, 0);
  const char* peer = argc > (send ? 3 : 4) ? argv[send ? 3 : 4] : nullptr;
  int fd = -1;
  std::size_t expected = 0;
  if (send) {
    jack_set_process_callback(g_client, ProcessSend, nullptr);
  } else {
    expected = std::strtoull(argv[3], nullptr, 10);
    fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    g_ring = jack_ringbuffer_create(1 << 20);
    sem_init(&g_arrived, 0, 0);
    if (fd < 0 || !g_ring) return 2;
    jack_set_process_callback(g_client, ProcessRecord, nullptr);
  }
  if (!g_port || jack_activate(g_client) != 0) return 2;
  const char* ours = jack_port_name(g_port);
  if (peer && !(send ? Connect(ours, peer) : Connect(peer, ours))) {
    std::fprintf(stderr, "bench_jack_plain: cannot connect to %s\n", peer);
    return 2;
  }
  std::printf("ready %s\n", ours);
  std::fflush(stdout);
  const double cpu0 = Cpu();
  int rc = 0;
  if (send) {
    std::string line;
    if (!std::getline(std::cin, line) || line != "go") return 2;
    // Reading the file is part of sending it, as it is for Velmorax.
    if (!ReadFile(argv[2])) {
      std::fprintf(stderr, "bench_jack_plain: cannot read %s\n", argv[2]);
      return 2;
    }
    const std::size_t buffer = jack_port_type_get_buffer_size(g_client, JACK_DEFAULT_MIDI_TYPE);
    g_whole = std::min<std::size_t>(4096, std::max<std::size_t>(buffer / 4, 256));
    g_go.store(true, std::memory_order_release);
    while (g_sentAt.load(std::memory_order_acquire) == 0) Nap();
    // The last events are handed on in the cycle after they were put.
    const unsigned long last = g_sentAt.load();
    while (g_cycles.load() < last + 2) Nap();
  } else {
    std::size_t got = 0;
    std::vector<char> chunk(1 << 20);
    while (got < expected) {
      timespec until{};
      clock_gettime(CLOCK_REALTIME, &until);
      until.tv_sec += 1;
      sem_timedwait(&g_arrived, &until);
      std::size_t n;
      while ((n = jack_ringbuffer_read(g_ring, chunk.data(), chunk.size())) > 0) {
        if (::write(fd, chunk.data(), n) != static_cast<ssize_t>(n)) return 2;
        got += n;
      }
    }
    ::close(fd);
    if (g_overflow.load()) {
      std::fprintf(stderr, "bench_jack_plain: the ring overflowed\n");
      rc = 1;
    }
  }
  std::printf("cpu %.6f\ndone\n", Cpu() - cpu0);
  std::fflush(stdout);
  if (send) {
    std::string rest;
    while (std::getline(std::cin, rest)) {
    }
  }
  jack_deactivate(g_client);
  jack_client_close(g_client);
  return rc;
}
