// The ALSA sequencer driver through the MIDI functions against the kernel's
// own sequencer: snd-seq-dummy's "Midi Through" port (what it is sent comes
// back out) and snd-virmidi's ports. tools/alsa-vm/run boots a kernel that has
// them; where /dev/snd/seq is missing every case skips.
#if defined(VMX_SYSTEM_MIDI)

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/MidiTesting.h"
#include "platform/midi/MmSystem.h"
#include "platform/midi/alsa/AlsaEvents.h"
#include "tests/platform/midi/support/MidiPorts.h"

namespace vmx::test {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr const char* kThrough = "Midi Through Port-0";
constexpr auto kDeadline = 120s;  // only a guard against a hang; nothing here is timed

Bytes Message(std::size_t size, unsigned seed) {
  Bytes m(size);
  for (std::size_t i = 1; i + 1 < size; ++i) m[i] = static_cast<BYTE>((i * 7 + seed * 31 + i / 128) & 0x7F);
  m.front() = 0xF0;
  m.back() = 0xF7;
  return m;
}

Bytes Join(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

bool WaitDone(const MIDIHDR& h, std::chrono::steady_clock::duration limit = kDeadline) {
  const auto end = Steady::now() + limit;
  while (!(h.dwFlags.load(std::memory_order_acquire) & MHDR_DONE)) {
    if (Steady::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The clients and ports as the kernel lists them in /proc/asound/seq/clients.
struct ProcPort {
  int client, port;
  std::string clientName, portName, flags;  // flags: R/W when subscribable, 'e' when listed
};
std::vector<ProcPort> ProcPorts() {
  std::ifstream f("/proc/asound/seq/clients");
  const std::regex clientLine(R"re(^Client +(\d+) : "(.*)" \[)re"), portLine(R"re(^  Port +(\d+) : "(.*)" \((.{4})\))re");
  std::vector<ProcPort> ports;
  int client = -1;
  std::string clientName;
  std::smatch m;
  for (std::string line; std::getline(f, line);) {
    if (std::regex_search(line, m, clientLine)) {
      client = std::stoi(m[1]);
      clientName = m[2];
    } else if (std::regex_search(line, m, portLine)) {
      ports.push_back({client, std::stoi(m[1]), clientName, m[2], m[3]});
    }
  }
  return ports;
}

// A client of the test's own beside the driver's: watches Midi Through, owns
// ports that can vanish, and asks the kernel about subscriptions.
class Peer {
 public:
  Peer() {
    EXPECT_EQ(snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_DUPLEX, 0), 0);
    snd_seq_set_client_name(m_seq, "vmx-peer");
  }
  ~Peer() { snd_seq_close(m_seq); }
  int Client() { return snd_seq_client_id(m_seq); }
  int AddPort(const char* name) {
    return snd_seq_create_simple_port(m_seq, name,
                                      SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_READ |
                                          SND_SEQ_PORT_CAP_SUBS_WRITE | SND_SEQ_PORT_CAP_DUPLEX,
                                      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  }
  void DeletePort(int port) { EXPECT_EQ(snd_seq_delete_simple_port(m_seq, port), 0); }
  snd_seq_t* Seq() { return m_seq; }

  // "client:port" of every subscriber of a port: those reading from it
  // (SND_SEQ_QUERY_SUBS_READ) or writing to it.
  std::vector<std::string> Subscribers(int client, int port, snd_seq_query_subs_type_t type) {
    snd_seq_query_subscribe_t* q;
    snd_seq_query_subscribe_alloca(&q);
    const snd_seq_addr_t root{static_cast<unsigned char>(client), static_cast<unsigned char>(port)};
    snd_seq_query_subscribe_set_root(q, &root);
    snd_seq_query_subscribe_set_type(q, type);
    snd_seq_query_subscribe_set_index(q, 0);
    std::vector<std::string> subs;
    while (snd_seq_query_port_subscribers(m_seq, q) >= 0) {
      const snd_seq_addr_t* a = snd_seq_query_subscribe_get_addr(q);
      subs.push_back(std::to_string(a->client) + ":" + std::to_string(a->port));
      snd_seq_query_subscribe_set_index(q, snd_seq_query_subscribe_get_index(q) + 1);
    }
    return subs;
  }

 private:
  snd_seq_t* m_seq = nullptr;
};

class AlsaKernel : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/dev/snd/seq", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/snd/seq: run tools/alsa-vm/run";
    ::setenv("VELMORAX_MIDI_API", "alsa", 1);
    ::unsetenv("VELMORAX_BUILTIN_MIDI");
    ::unsetenv("VELMORAX_MIDI_RATE");
    midi::ResetMidiSystem();
  }
  void TearDown() override { midi::ResetMidiSystem(); }

  // Output and input both on the named port; with count blocks queued, the
  // input is started.
  void OpenBoth(const std::string& name, std::size_t count, std::size_t size) {
    const int o = FindOut(name), i = FindIn(name);
    ASSERT_GE(o, 0) << testing::PrintToString(OutNames());
    ASSERT_GE(i, 0) << testing::PrintToString(InNames());
    ASSERT_EQ(midiOutOpen(&out, UINT(o), 0, 0, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInOpen(&in, UINT(i), 0, 0, 0), MMSYSERR_NOERROR);
    if (count == 0) return;
    blocks.assign(count, std::vector<char>(size));
    headers = std::vector<MIDIHDR>(count);
    for (std::size_t k = 0; k < count; ++k) {
      headers[k].lpData = blocks[k].data();
      headers[k].dwBufferLength = DWORD(size);
      ASSERT_EQ(midiInPrepareHeader(in, &headers[k], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
      ASSERT_EQ(midiInAddBuffer(in, &headers[k], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
  }
  void OpenLoop(std::size_t count = 64, std::size_t size = 4096) { OpenBoth(kThrough, count, size); }

  // Waits for the oldest queued input block, appends what it recorded to got
  // and queues it again; false when nothing came within the limit.
  bool TakeNext(std::vector<Bytes>& got, std::chrono::steady_clock::duration limit = kDeadline) {
    MIDIHDR& h = headers[m_next];
    if (!WaitDone(h, limit)) return false;
    const auto* p = reinterpret_cast<const BYTE*>(h.lpData);
    got.emplace_back(p, p + h.dwBytesRecorded);
    EXPECT_EQ(midiInAddBuffer(in, &h, sizeof h), MMSYSERR_NOERROR);
    m_next = (m_next + 1) % headers.size();
    return true;
  }
  void CloseLoop() {
    if (in) {
      midiInReset(in);
      for (MIDIHDR& h : headers) midiInUnprepareHeader(in, &h, sizeof h);
      EXPECT_EQ(midiInClose(in), MMSYSERR_NOERROR);
      in = 0;
    }
    if (out) {
      EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
      out = 0;
    }
  }

  // Queues the stream as blocks of at most blockSize bytes (cut anywhere, as a
  // file is sent), then collects input blocks until as many bytes came back
  // as went out. Returns the input blocks; every output block must complete
  // without failure.
  std::vector<Bytes> RoundTrip(const Bytes& stream, std::size_t blockSize, double* seconds = nullptr) {
    std::vector<std::vector<char>> data;
    for (std::size_t at = 0; at < stream.size(); at += blockSize)
      data.emplace_back(stream.begin() + at, stream.begin() + std::min(stream.size(), at + blockSize));
    std::vector<MIDIHDR> sent(data.size());
    const auto start = Steady::now();
    for (std::size_t k = 0; k < data.size(); ++k) {
      sent[k].lpData = data[k].data();
      sent[k].dwBufferLength = DWORD(data[k].size());
      EXPECT_EQ(midiOutPrepareHeader(out, &sent[k], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
      EXPECT_EQ(midiOutLongMsg(out, &sent[k], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
    }
    std::vector<Bytes> got;
    std::size_t total = 0;
    while (total < stream.size()) {
      if (!TakeNext(got)) {
        ADD_FAILURE() << "input stopped after " << total << " of " << stream.size() << " bytes";
        break;
      }
      total += got.back().size();
    }
    if (seconds) *seconds = std::chrono::duration<double>(Steady::now() - start).count();
    for (MIDIHDR& h : sent) {
      EXPECT_TRUE(WaitDone(h));
      EXPECT_EQ(h.dwFlags.load() & (MHDR_DONE | MHDR_FAILED), MHDR_DONE) << "the kernel refused a block";
      EXPECT_EQ(h.dwBytesRecorded, h.dwBufferLength);
      EXPECT_EQ(midiOutUnprepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
    }
    return got;
  }

  // Each input block holds at most one message: the blocks, joined at the
  // messages' ends, give the messages back exactly.
  static void ExpectMessages(const std::vector<Bytes>& got, const std::vector<Bytes>& messages) {
    std::vector<Bytes> joined;
    Bytes current;
    for (const Bytes& b : got) {
      current.insert(current.end(), b.begin(), b.end());
      if (!b.empty() && b.back() == 0xF7) joined.push_back(std::move(current)), current.clear();
    }
    if (!current.empty()) joined.push_back(current);
    ASSERT_EQ(joined.size(), messages.size());
    for (std::size_t k = 0; k < messages.size(); ++k)
      ASSERT_TRUE(joined[k] == messages[k]) << "message " << k << " (" << messages[k].size() << " bytes) came back as "
                                            << joined[k].size() << " different bytes";
  }

  HMIDIOUT out = 0;
  HMIDIIN in = 0;
  std::vector<std::vector<char>> blocks;
  std::vector<MIDIHDR> headers;

 private:
  std::size_t m_next = 0;
};

TEST_F(AlsaKernel, ListsTheKernelsPortsByClientAndPortWithTheBuiltInDevicesAfterThem) {
  const std::vector<ProcPort> proc = ProcPorts();
  for (const bool outputs : {true, false}) {
    SCOPED_TRACE(outputs ? "outputs" : "inputs");
    std::vector<midi::SeqPortInfo> expected;
    for (const ProcPort& p : proc) {
      const char need = outputs ? 'W' : 'R';
      if (p.client == 0 || p.clientName == "Velmorax" || p.flags.find(need) == std::string::npos ||
          p.flags[2] != 'e')
        continue;
      expected.push_back({{p.client, p.port}, p.clientName, p.portName, 0});
    }
    std::vector<std::string> names = midi::AlsaDeviceNames(expected);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), kThrough);
    names.push_back("Velmorax Loopback");
    names.push_back("Velmorax Virtual Synth");
    const std::vector<std::string> listed = outputs ? OutNames() : InNames();
    EXPECT_EQ(listed, names);
    EXPECT_EQ(outputs ? OutNames() : InNames(), listed) << "the list changed between two calls";
    // The names a user copies from aconnect -l or amidi -l name the port too.
    const auto aliases = midi::PortAliases(outputs);
    ASSERT_EQ(aliases.size(), listed.size());
    const std::string address =
        std::to_string(expected[0].address.client) + ":" + std::to_string(expected[0].address.port);
    for (const std::string& alias : {address, std::string("Midi Through:") + kThrough})
      EXPECT_NE(std::find(aliases[0].begin(), aliases[0].end(), alias), aliases[0].end()) << alias;
    for (const std::string& n : listed) std::cout << (outputs ? "  out: " : "  in:  ") << n << "\n";
  }
}

TEST_F(AlsaKernel, SysExComesBackByteForByteThroughMidiThrough) {
  ASSERT_NO_FATAL_FAILURE(OpenLoop());
  struct Case {
    const char* what;
    std::vector<Bytes> messages;
    std::size_t blockSize;
  };
  const Case cases[] = {
      {"one 6-byte message", {Message(6, 1)}, 6},
      {"one 300-byte message", {Message(300, 2)}, 300},
      {"back to back in one block", {Message(10, 3), Message(257, 4), Message(6, 5), Message(600, 6)}, 1 << 20},
      {"back to back across blocks", {Message(100, 7), Message(700, 8), Message(50, 9)}, 333},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectMessages(RoundTrip(Join(c.messages), c.blockSize), c.messages);
  }
  EXPECT_EQ(midiInGetLostBytes(in), 0u);
  CloseLoop();
}

// At the pace VMX_ALSA_KERNEL_BULK_RATE sets, in bytes a second; unset: ten
// times the cable's, so that a VM run stays short (the driver's default pace,
// 3125, takes 5.6 minutes for the 1 MiB). Unpaced (0), Midi Through overruns
// the driver's own input in the kernel, as the overrun case shows.
class AlsaKernelBulk : public AlsaKernel {
 protected:
  void SetUp() override {
    AlsaKernel::SetUp();
    if (IsSkipped()) return;
    const char* rate = std::getenv("VMX_ALSA_KERNEL_BULK_RATE");
    ::setenv("VELMORAX_MIDI_RATE", rate ? rate : "31250", 1);
  }
  void Report(const char* what, std::size_t bytes, double seconds) {
    std::cout << "  " << what << ": " << bytes << " bytes in " << seconds << " s, " << bytes / seconds
              << " B/s at VELMORAX_MIDI_RATE=" << std::getenv("VELMORAX_MIDI_RATE") << ", lost "
              << midiInGetLostBytes(in) << "\n";
  }
};

TEST_F(AlsaKernelBulk, A100KiBMessageComesBackWhole) {
  ASSERT_NO_FATAL_FAILURE(OpenLoop());
  const std::vector<Bytes> messages{Message(100 * 1024, 11)};
  double seconds = 0;
  ExpectMessages(RoundTrip(messages[0], 16 * 1024, &seconds), messages);
  Report("100 KiB message", messages[0].size(), seconds);
  EXPECT_EQ(midiInGetLostBytes(in), 0u);
  CloseLoop();
}

TEST_F(AlsaKernelBulk, A1MiBDumpOfMixedMessageSizesComesBackWhole) {
  ASSERT_NO_FATAL_FAILURE(OpenLoop());
  std::vector<Bytes> messages;
  std::size_t total = 0;
  const std::size_t sizes[] = {6, 20 * 1024, 300, 4096, 7, 1000, 256, 257, 12000, 65, 2048, 9999};
  for (unsigned k = 0; total < (1u << 20); ++k) {
    const std::size_t n = std::min(sizes[k % std::size(sizes)], std::max<std::size_t>(6, (1u << 20) - total));
    messages.push_back(Message(n, k));
    total += n;
  }
  double seconds = 0;
  ExpectMessages(RoundTrip(Join(messages), 4096, &seconds), messages);
  Report("1 MiB dump", total, seconds);
  EXPECT_EQ(midiInGetLostBytes(in), 0u);
  CloseLoop();
}

TEST_F(AlsaKernel, ChannelMessagesGoOutAsTheirEvents) {
  Peer peer;
  const int port = peer.AddPort("watch");
  ASSERT_GE(port, 0);
  ASSERT_EQ(snd_seq_connect_from(peer.Seq(), port, 14, 0), 0);
  ASSERT_NO_FATAL_FAILURE(OpenLoop(4, 256));
  EXPECT_EQ(midiOutShortMsg(out, 0x7F3C90), MMSYSERR_NOERROR);  // note on, channel 1
  EXPECT_EQ(midiOutShortMsg(out, 0x403C80), MMSYSERR_NOERROR);  // note off
  const Bytes m = Message(20, 12);
  ExpectMessages(RoundTrip(m, 20), {m});  // in order behind the notes; the input drops the notes
  std::vector<int> types;
  while (types.size() < 3) {
    snd_seq_event_t* ev = nullptr;
    ASSERT_GE(snd_seq_event_input(peer.Seq(), &ev), 0);
    types.push_back(ev->type);
    if (ev->type == SND_SEQ_EVENT_NOTEON) {
      EXPECT_EQ(ev->data.note.channel, 0);
      EXPECT_EQ(ev->data.note.note, 0x3C);
      EXPECT_EQ(ev->data.note.velocity, 0x7F);
    }
  }
  EXPECT_EQ(types, (std::vector<int>{SND_SEQ_EVENT_NOTEON, SND_SEQ_EVENT_NOTEOFF, SND_SEQ_EVENT_SYSEX}));
  CloseLoop();
}

// Another client floods Midi Through, unpaced and in one write, while the
// driver's input takes what it can: whatever the kernel dropped is counted,
// and no message comes back with a hole in it.
TEST_F(AlsaKernel, AnInputOverrunInTheKernelIsCountedAndCutsTheMessage) {
  Peer peer;
  const int port = peer.AddPort("flood");
  ASSERT_GE(port, 0);
  ASSERT_EQ(snd_seq_connect_to(peer.Seq(), port, 14, 0), 0);
  ASSERT_NO_FATAL_FAILURE(OpenLoop(4, 4096));
  std::vector<Bytes> messages;
  for (unsigned k = 0; k < 400; ++k) messages.push_back(Message(2000, k));
  // Each event is sent until the kernel takes it, as the driver does: what
  // follows a gap still arrives.
  std::size_t refused = 0;
  for (const Bytes& m : messages) {
    for (std::size_t at = 0; at < m.size(); at += 256) {
      snd_seq_event_t ev;
      snd_seq_ev_clear(&ev);
      snd_seq_ev_set_source(&ev, port);
      snd_seq_ev_set_subs(&ev);
      snd_seq_ev_set_direct(&ev);
      snd_seq_ev_set_sysex(&ev, unsigned(std::min<std::size_t>(256, m.size() - at)), const_cast<BYTE*>(&m[at]));
      int r;
      while ((r = snd_seq_event_output_direct(peer.Seq(), &ev)) == -EAGAIN || r == -ENOMEM) {
        ++refused;
        std::this_thread::sleep_for(1ms);
      }
      ASSERT_GE(r, 0);
    }
  }
  std::cout << "  flood: the kernel refused " << refused << " events for want of room\n";
  // Take everything that came until the input has been quiet for a while.
  std::vector<Bytes> got;
  std::size_t total = 0;
  while (TakeNext(got, 3s)) total += got.back().size();
  const DWORD lost = midiInGetLostBytes(in), overruns = midiInGetOverruns(in);
  const std::size_t sent = Join(messages).size();
  std::cout << "  flood: sent " << sent << " bytes, " << total << " came back, lost counted " << lost
            << ", overruns " << overruns << "\n";
  if (total < sent) {
    EXPECT_GT(overruns, 0u) << "bytes went missing uncounted";
  }
  // Every whole message that came is one of those sent, in order.
  std::size_t next = 0, whole = 0;
  Bytes current;
  for (const Bytes& b : got) {
    current.insert(current.end(), b.begin(), b.end());
    if (b.size() == 4096 && b.back() != 0xF7) continue;  // a piece of a longer message
    if (current.size() >= 2 && current.front() == 0xF0 && current.back() == 0xF7) {
      while (next < messages.size() && messages[next] != current) ++next;
      EXPECT_LT(next, messages.size()) << "a message of " << current.size() << " bytes was not one sent";
      ++whole;
    }
    current.clear();
  }
  std::cout << "  flood: " << whole << " of " << messages.size() << " messages came back whole\n";
  if (lost == 0) std::cout << "  flood: no overrun provoked\n";
  CloseLoop();
}

TEST_F(AlsaKernel, ClosingUnsubscribes) {
  Peer peer;
  ASSERT_NO_FATAL_FAILURE(OpenLoop(4, 256));
  const auto readers = [&] { return peer.Subscribers(14, 0, SND_SEQ_QUERY_SUBS_READ); };
  const auto writers = [&] { return peer.Subscribers(14, 0, SND_SEQ_QUERY_SUBS_WRITE); };
  ASSERT_EQ(readers().size(), 1u);  // the driver's input port
  ASSERT_EQ(writers().size(), 1u);  // the driver's output port
  const std::string proc = [] {
    std::ifstream f("/proc/asound/seq/clients");
    return std::string(std::istreambuf_iterator<char>(f), {});
  }();
  EXPECT_NE(proc.find("Connecting To: " + readers()[0]), std::string::npos) << proc;
  EXPECT_NE(proc.find("Connected From: " + writers()[0]), std::string::npos) << proc;
  CloseLoop();
  EXPECT_TRUE(readers().empty());
  EXPECT_TRUE(writers().empty());
}

TEST_F(AlsaKernel, APortThatVanishesEndsItsOpenInputAndOutput) {
  Peer peer;
  const int port = peer.AddPort("vanishing");
  ASSERT_GE(port, 0);
  ASSERT_NO_FATAL_FAILURE(OpenBoth("vmx-peer:vanishing", 2, 64));
  peer.DeletePort(port);
  ASSERT_TRUE(WaitDone(headers[0], 10s)) << "the input did not end";
  EXPECT_EQ(midiInAddBuffer(in, &headers[0], sizeof(MIDIHDR)), MIDIERR_DISCONNECTED);
  // The output learns at its next message at the latest.
  MMRESULT r = MMSYSERR_NOERROR;
  for (int k = 0; k < 1000 && r == MMSYSERR_NOERROR; ++k) {
    r = midiOutShortMsg(out, 0x7F3C90);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(r, MIDIERR_DISCONNECTED);
  CloseLoop();
}

// Only in the VM (tools/alsa-vm/run sets VMX_ALSA_VM): the kernel keeps
// snd-virmidi loaded while the driver is subscribed to its port (so an open
// connection cannot see it vanish that way), and lets it go once the driver
// has closed; it is loaded again afterwards.
TEST_F(AlsaKernel, TheKernelsDriverCanBeUnloadedOnlyOnceTheConnectionsAreClosed) {
  if (!std::getenv("VMX_ALSA_VM")) GTEST_SKIP() << "unloads a kernel module: only in tools/alsa-vm/run";
  std::string name;
  for (const ProcPort& p : ProcPorts()) {
    if (p.clientName.rfind("Virtual Raw MIDI", 0) != 0) continue;
    name = midi::AlsaDeviceNames({{{p.client, p.port}, p.clientName, p.portName, 0}})[0];
    break;
  }
  ASSERT_FALSE(name.empty()) << "no snd-virmidi port";
  ASSERT_NO_FATAL_FAILURE(OpenBoth(name, 0, 0));
  EXPECT_NE(std::system("rmmod snd_virmidi 2>/dev/null"), 0) << "unloaded under an open connection";
  EXPECT_EQ(midiOutShortMsg(out, 0x7F3C90), MMSYSERR_NOERROR);
  CloseLoop();
  ASSERT_EQ(std::system("rmmod snd_virmidi"), 0);
  EXPECT_EQ(FindOut(name), -1);
  EXPECT_EQ(FindIn(name), -1);
  EXPECT_EQ(std::system("modprobe snd-virmidi midi_devs=2"), 0);
  EXPECT_NE(FindOut(name), -1);
}

}  // namespace
}  // namespace vmx::test

#endif  // VMX_SYSTEM_MIDI
