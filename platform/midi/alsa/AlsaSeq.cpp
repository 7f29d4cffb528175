#include "platform/midi/alsa/AlsaSeq.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

namespace vmx::midi {

namespace {

// The kernel's ceiling for a client's input pool (SNDRV_SEQ_MAX_CLIENT_EVENTS),
// ten times its default: a System-Exclusive event of 256 bytes takes about ten
// cells, so this holds some 48 KiB, 15 s at the cable's rate.
constexpr int kInputPoolCandidates[] = {2000, 1000, 500};

void Quiet(const char*, int, const char*, int, const char*, ...) {}

class SystemSeq final : public Seq {
 public:
  SystemSeq(snd_seq_t* seq, int wake) : m_seq(seq), m_wake(wake) {}
  ~SystemSeq() override {
    snd_seq_close(m_seq);
    close(m_wake);
  }

  int ClientId() override { return snd_seq_client_id(m_seq); }

  std::vector<SeqPortInfo> Ports() override {
    std::vector<SeqPortInfo> ports;
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(m_seq, client) >= 0) {
      const int c = snd_seq_client_info_get_client(client);
      snd_seq_port_info_set_client(port, c);
      snd_seq_port_info_set_port(port, -1);
      while (snd_seq_query_next_port(m_seq, port) >= 0) {
        ports.push_back({{c, snd_seq_port_info_get_port(port)},
                         snd_seq_client_info_get_name(client),
                         snd_seq_port_info_get_name(port),
                         snd_seq_port_info_get_capability(port)});
      }
    }
    return ports;
  }

  int CreatePort(const char* name, unsigned capability) override {
    return snd_seq_create_simple_port(m_seq, name, capability,
                                      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  }

  void DeletePort(int port) override { snd_seq_delete_simple_port(m_seq, port); }

  int Subscribe(SeqAddress sender, SeqAddress dest) override {
    snd_seq_port_subscribe_t* sub;
    snd_seq_port_subscribe_alloca(&sub);
    Fill(sub, sender, dest);
    return snd_seq_subscribe_port(m_seq, sub);
  }

  void Unsubscribe(SeqAddress sender, SeqAddress dest) override {
    snd_seq_port_subscribe_t* sub;
    snd_seq_port_subscribe_alloca(&sub);
    Fill(sub, sender, dest);
    snd_seq_unsubscribe_port(m_seq, sub);
  }

  int Output(snd_seq_event_t& ev) override {
    const int r = snd_seq_event_output_direct(m_seq, &ev);
    return r < 0 ? r : 0;
  }

  int Input(snd_seq_event_t** ev, std::chrono::milliseconds wait) override {
    for (int attempt = 0; attempt < 2; ++attempt) {
      const int r = snd_seq_event_input(m_seq, ev);
      if (r >= 0) return 1;
      if (r != -EAGAIN) return r;
      if (attempt == 1 || !WaitReadable(wait)) return 0;
    }
    return 0;
  }

  void Wake() override {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_wake, &one, sizeof one);
  }

 private:
  static void Fill(snd_seq_port_subscribe_t* sub, SeqAddress sender, SeqAddress dest) {
    const snd_seq_addr_t s{static_cast<unsigned char>(sender.client), static_cast<unsigned char>(sender.port)};
    const snd_seq_addr_t d{static_cast<unsigned char>(dest.client), static_cast<unsigned char>(dest.port)};
    snd_seq_port_subscribe_set_sender(sub, &s);
    snd_seq_port_subscribe_set_dest(sub, &d);
  }

  // True when the sequencer has something to read (false after a Wake or the timeout).
  bool WaitReadable(std::chrono::milliseconds wait) {
    const int n = snd_seq_poll_descriptors_count(m_seq, POLLIN);
    std::vector<pollfd> fds(static_cast<std::size_t>(n) + 1);
    snd_seq_poll_descriptors(m_seq, fds.data(), static_cast<unsigned>(n), POLLIN);
    fds[static_cast<std::size_t>(n)] = {m_wake, POLLIN, 0};
    if (poll(fds.data(), fds.size(), static_cast<int>(wait.count())) <= 0) return false;
    if (fds.back().revents & POLLIN) {
      std::uint64_t count;
      [[maybe_unused]] const ssize_t r = read(m_wake, &count, sizeof count);
      return false;
    }
    return true;
  }

  snd_seq_t* m_seq;
  int m_wake;
};

}  // namespace

std::unique_ptr<Seq> OpenSystemSeq(int* error) {
  // alsa-lib reports a missing /dev/snd/seq on stderr; the device list just stays empty.
  snd_lib_error_set_handler(&Quiet);
  snd_seq_t* seq = nullptr;
  const int r = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
  snd_lib_error_set_handler(nullptr);
  if (r < 0) {
    if (error) *error = -r;
    return nullptr;
  }
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    if (error) *error = errno;
    snd_seq_close(seq);
    return nullptr;
  }
  snd_seq_set_client_name(seq, "Velmorax");
  for (const int cells : kInputPoolCandidates)
    if (snd_seq_set_client_pool_input(seq, cells) == 0) break;
  return std::make_unique<SystemSeq>(seq, wake);
}

}  // namespace vmx::midi
