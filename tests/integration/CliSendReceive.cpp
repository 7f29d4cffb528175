// velmorax send and receive from a terminal, through real JACK MIDI ports, to
// and from the test's instrument client: a 1 MiB dump of mixed message sizes
// arrives, and is recorded, byte for byte.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string_view>

#include "tests/cli/support/Program.h"
#include "tests/integration/support/JackInstrument.h"

namespace vmx::test {
namespace {

using namespace std::chrono_literals;

// Messages of 6 bytes to 20 KiB, most of them short, as a bank of an
// instrument with patches, drum kits and a sample block would be.
Bytes MixedDump(std::size_t total) {
  std::mt19937 random(8);
  const std::size_t sizes[] = {6, 11, 24, 136, 267, 1024, 4100, 20 * 1024};
  Bytes dump;
  std::uint8_t seed = 0;
  while (dump.size() < total) {
    std::size_t size = sizes[random() % std::size(sizes)];
    size = std::min(size, std::max<std::size_t>(total - dump.size(), 6));
    const Bytes m = MakeSysEx(size, seed++);
    dump.insert(dump.end(), m.begin(), m.end());
  }
  return dump;
}

// Where two byte streams first part, for a failure message.
std::string FirstDifference(const Bytes& got, const Bytes& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  char buf[160];
  std::snprintf(buf, sizeof buf, "%zu bytes of %zu; first difference at %zu (got %02X, want %02X)", got.size(),
                want.size(), i, i < got.size() ? got[i] : 0, i < want.size() ? want[i] : 0);
  return buf;
}

// vmx_jack_peer in a process of its own, so that a test can kill it.
class Peer {
 public:
  Peer(const std::string& server, const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    std::vector<std::string> all = {VMX_JACK_PEER, server};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&m_pid, VMX_JACK_PEER, &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_stdin = in[1];
    m_stdout = out[0];
    m_ready = WaitFor("ready");
  }
  // Reads the peer's output up to the line; false when it ends or a minute
  // passes without it.
  bool WaitFor(const std::string& line) {
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (m_stdout >= 0 && std::chrono::steady_clock::now() < deadline) {
      pollfd p{m_stdout, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c;
      if (::read(m_stdout, &c, 1) != 1) return false;
      if (c != '\n') {
        said += c;
        continue;
      }
      if (said == line) return true;
      said.clear();
    }
    return false;
  }
  ~Peer() {
    Kill();
    if (m_stdin >= 0) ::close(m_stdin);
    if (m_stdout >= 0) ::close(m_stdout);
  }
  bool Ready() const { return m_ready; }
  void Go() const { (void)!::write(m_stdin, "\n", 1); }
  void Kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
  int m_stdin = -1;
  int m_stdout = -1;
  bool m_ready = false;
};

// The world runs PipeWire in place of jackd (tests/integration/jack-world).
bool UnderPipeWire() {
  const char* impl = std::getenv("VMX_JACK_IMPL");
  return impl && std::string_view(impl) == "pipewire";
}

// A further JACK server in the test's world, for what would disturb the
// test's own (a client killed mid-cycle stalls a synchronous server for a long
// while) or needs other settings; stopped when the test leaves (the stop waits
// out a killed client where it has to).
class OwnServer {
 public:
  OwnServer(const std::string& suffix, const std::string& mode)
      : m_name(std::string(TestJackServerName()) + "-" + suffix),
        m_state(std::string(TestWorldVariable("VMX_TEST_JACK_STATE")) + "/" + suffix) {
    const std::string start = std::string(VMX_JACK_SERVER_SCRIPT) + " start " + m_name + " " + m_state + " " + mode +
                              " >/dev/null";
    m_started = std::system(start.c_str()) == 0;
  }
  ~OwnServer() {
    const std::string stop = std::string(VMX_JACK_SERVER_SCRIPT) + " stop " + m_name + " " + m_state + " >/dev/null";
    (void)!std::system(stop.c_str());
  }
  bool Started() const { return m_started; }
  const std::string& Name() const { return m_name; }
  pid_t Pid() const {
    std::ifstream f(m_state + "/jackd.pid");
    pid_t pid = -1;
    f >> pid;
    return pid;
  }

 private:
  std::string m_name, m_state;
  bool m_started = false;
};

// The temporary file a failed receive names, read and removed.
Bytes TakeKeptRecording(const Sandbox& box, const std::string& err) {
  const std::string mark = "The temporary file is left at: ";
  const std::size_t at = err.find(mark);
  if (at == std::string::npos) return {};
  const std::string kept = err.substr(at + mark.size(), err.find('\n', at) - at - mark.size());
  Bytes got = box.Read(std::filesystem::path(kept).filename().string());
  std::filesystem::remove(kept);
  return got;
}

class CliJack : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!*ProgramPath()) GTEST_SKIP() << "built without the velmorax executable";
    box.SetEnv("VELMORAX_MIDI_API", "jack");
    box.SetEnv("JACK_DEFAULT_SERVER", TestJackServerName());
    box.SetEnv("JACK_NO_START_SERVER", "1");
    box.SetEnv("VELMORAX_MIDI_RATE", "250000");  // quick, and still paced
  }
  Sandbox box;
};

TEST_F(CliJack, SendAndReceiveAMebibyteOfMixedMessages) {
  JackInstrument synth("cli-synth");
  ASSERT_TRUE(synth.IsOpen()) << synth.Error();
  const Bytes dump = MixedDump(1 << 20);
  box.Write("dump.syx", dump);

  Outcome o = box.Run({"ports"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.out.find(" cli-synth:in\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(" cli-synth:out\n"), std::string::npos) << o.out;

  o = box.Run({"send", "-o", synth.InputPort(), "dump.syx"}, 120s);
  ASSERT_EQ(o.exitCode, 0) << o.err;
  ASSERT_TRUE(synth.WaitReceived(dump.size(), 30s)) << FirstDifference(synth.Received(), dump);
  EXPECT_TRUE(synth.Received() == dump) << "the instrument got other bytes than the file holds: "
                                        << FirstDifference(synth.Received(), dump);
  EXPECT_EQ(synth.Error(), "");

  // The instrument sends the same dump back while velmorax records it.
  Running child = box.Start({"receive", "-i", synth.OutputPort(), "--idle", "3", "back.syx"});
  ASSERT_TRUE(child.WaitForError("Start the bulk dump on the MIDI device.\n")) << "reception never started";
  synth.Send(dump);
  ASSERT_TRUE(synth.WaitSent(dump.size(), 60s));
  o = child.Wait(120s);
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const Bytes back = box.Read("back.syx");
  EXPECT_EQ(back.size(), dump.size());
  EXPECT_TRUE(back == dump) << "the recording differs from what the instrument sent: " << FirstDifference(back, dump);
}

// The full JACK name a user copies from a patchbay names the port even where
// the list shows it shortened.
// Under PipeWire's JACK both processes are clients called "Velmorax" (jackd
// renames the second one): each must still see the other's ports as peers.
// The receiver can only connect once the sender's port exists, so a pad of
// whole messages goes first; the recording is a tail of the pad, then the
// 64 KiB byte for byte.
TEST_F(CliJack, OneVelmoraxRecordsWhatAnotherSendsByItsPortName) {
  JackInstrument sink("sink");
  ASSERT_TRUE(sink.IsOpen()) << sink.Error();
  constexpr std::size_t kPadMessage = 250;
  Bytes pad, dump;
  for (std::size_t i = 0; i < 800; ++i) {  // 200 kB, five seconds at the pace below
    pad.insert(pad.end(), {0xF0, 0x7D, 0x01});
    pad.insert(pad.end(), kPadMessage - 4, static_cast<std::uint8_t>(i & 0x7F));
    pad.push_back(0xF7);
  }
  for (std::size_t i = 0; i < 256; ++i) {  // 64 KiB in 256 messages
    dump.insert(dump.end(), {0xF0, 0x7D, 0x02});
    for (std::size_t j = 0; j < 252; ++j) dump.push_back(static_cast<std::uint8_t>((i * 7 + j) & 0x7F));
    dump.push_back(0xF7);
  }
  box.Write("pad.syx", pad);
  box.Write("dump.syx", dump);

  box.SetEnv("VELMORAX_MIDI_RATE", "40000");
  Running sender = box.Start({"send", "-o", sink.InputPort(), "pad.syx", "dump.syx"});
  box.SetEnv("VELMORAX_MIDI_RATE", "250000");
  // The sender's output, as the other process lists it.
  std::string port;
  for (auto until = std::chrono::steady_clock::now() + 20s; port.empty() && std::chrono::steady_clock::now() < until;) {
    const Outcome o = box.Run({"ports"});
    std::istringstream lines(o.out);
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("in ") && line.find(" Velmorax") != std::string::npos && line.ends_with(":out"))
        port = line.substr(line.find(' ', 3) + 1);
    if (port.empty()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(port.empty()) << "the sender's port never showed in velmorax ports";
  Running receiver = box.Start({"receive", "-i", port, "--idle", "3", "got.syx"});
  ASSERT_TRUE(receiver.WaitForError("Start the bulk dump on the MIDI device.\n")) << "reception never started";
  const Outcome sent = sender.Wait(60s);
  EXPECT_EQ(sent.exitCode, 0) << sent.err;
  const Outcome got = receiver.Wait(60s);
  ASSERT_EQ(got.exitCode, 0) << got.err;

  Bytes back = box.Read("got.syx");
  // The receiver may have come in during a pad message: its tail goes.
  back.erase(back.begin(), std::find(back.begin(), back.end(), std::uint8_t{0xF0}));
  ASSERT_GE(back.size(), dump.size()) << "the receiver connected after the 64 KiB had begun";
  const std::size_t padPart = back.size() - dump.size();
  EXPECT_TRUE(Bytes(back.begin() + static_cast<std::ptrdiff_t>(padPart), back.end()) == dump)
      << FirstDifference(Bytes(back.begin() + static_cast<std::ptrdiff_t>(padPart), back.end()), dump);
  EXPECT_EQ(padPart % kPadMessage, 0u) << "a pad message lost bytes: " << padPart << " bytes of pad";
  EXPECT_TRUE(Bytes(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(padPart)) ==
              Bytes(pad.end() - static_cast<std::ptrdiff_t>(padPart), pad.end()));
  EXPECT_TRUE(sink.WaitReceived(pad.size() + dump.size(), 10s));
}

TEST_F(CliJack, TheFullJackNameOfAPortNamesIt) {
  JackInstrument synth("an-instrument-with-a-rather-long-client-name");
  ASSERT_TRUE(synth.IsOpen()) << synth.Error();
  const Bytes dump = MixedDump(1000);
  box.Write("dump.syx", dump);
  const std::string full = synth.InputPort();
  ASSERT_GT(full.size(), 31u);
  Outcome o = box.Run({"ports"});
  EXPECT_EQ(o.out.find(full), std::string::npos) << "listed unshortened: " << o.out;

  o = box.Run({"send", "-o", full, "dump.syx"}, 60s);
  ASSERT_EQ(o.exitCode, 0) << o.err;
  ASSERT_TRUE(synth.WaitReceived(dump.size(), 30s));
  EXPECT_TRUE(synth.Received() == dump) << FirstDifference(synth.Received(), dump);
}

// With standard output closed, the next file a library opens takes its
// number: libjack's metadata database, which the port list would then
// overwrite, breaking every JACK client after it. The list is refused, and
// JACK's files hold none of it.
TEST_F(CliJack, PortsWithStandardOutputClosedLeaveJacksFilesAlone) {
  JackInstrument synth("closed-stdout-synth");
  ASSERT_TRUE(synth.IsOpen()) << synth.Error();
  Outcome o = box.StartShell("\"$0\" ports >&-").Wait();
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, "velmorax: standard output is closed; nothing could be printed\n");

  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator("/dev/shm", ec)) {
    if (!entry.is_regular_file(ec) || entry.path().string().find("jack_db") == std::string::npos) continue;
    std::ifstream f(entry.path(), std::ios::binary);
    const std::string held((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(held.find("closed-stdout-synth"), std::string::npos) << entry.path();
  }
  // The next client of the server finds JACK as it was.
  o = box.Run({"ports"});
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_NE(o.out.find(" closed-stdout-synth:in\n"), std::string::npos) << o.out;
}

// A closed terminal (SIGHUP) during a send ends it as SIGTERM does: the
// message under way goes out whole, so the instrument is never left inside
// one, and nothing after it. A stop that comes during the last message
// costs nothing: everything went.
TEST_F(CliJack, AHangUpOrCtrlCDuringASendLetsTheMessageUnderWayEnd) {
  struct Case {
    const char* name;
    int signal;
    bool more;  // a second message follows the one under way
    int exitCode;
  } cases[] = {
      {"SIGHUP with a message to come", SIGHUP, true, 128 + SIGHUP},
      {"Ctrl-C during the last message", SIGINT, false, 0},
  };
  const Bytes first = MakeSysEx(20 << 10, 1), second = MakeSysEx(100, 2);
  box.SetEnv("VELMORAX_MIDI_RATE", "10000");  // two seconds for the first message
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes dump = first;
    if (c.more) dump.insert(dump.end(), second.begin(), second.end());
    box.Write("dump.syx", dump);
    JackInstrument synth(c.more ? "hangup-synth" : "ctrlc-synth");
    ASSERT_TRUE(synth.IsOpen()) << synth.Error();
    Running child = box.Start({"send", "-o", synth.InputPort(), "dump.syx"});
    ASSERT_TRUE(synth.WaitReceived(1, 30s)) << child.Wait().err;
    child.Signal(c.signal);
    const Outcome o = child.Wait(60s);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
    ASSERT_TRUE(synth.WaitReceived(first.size(), 10s)) << FirstDifference(synth.Received(), first);
    EXPECT_TRUE(synth.Received() == first) << FirstDifference(synth.Received(), first);
    if (c.more) EXPECT_NE(o.err.find("Sending stopped after 20480 of 20580 bytes."), std::string::npos) << o.err;
    else EXPECT_TRUE(o.err.starts_with("Sent successfully: dump.syx (20480 bytes in ")) << o.err;
  }
}

// An instrument that sends its dump and closes at once, and one that goes in
// the middle of a message: everything is kept either way, but only the whole
// dump gets the user's name.
TEST_F(CliJack, APeerThatClosesAfterItsDumpIsSavedAndOneGoneInsideAMessageIsNot) {
  struct Case {
    const char* name;
    std::size_t cutAt;  // bytes of the dump sent before the peer goes (npos: all)
    const char* client;
  };
  const Bytes dump = MixedDump(100 << 10);
  std::size_t inside = dump.size() / 2;
  while (dump[inside] == 0xF7 || dump[inside + 1] == 0xF0) ++inside;
  const Case cases[] = {{"after the dump", std::string::npos, "peer-closing-after"},
                        {"inside a message", inside, "peer-closing-inside"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes part(dump.begin(), c.cutAt == std::string::npos ? dump.end() : dump.begin() + c.cutAt);
    JackInstrument peer(c.client);
    ASSERT_TRUE(peer.IsOpen()) << peer.Error();
    Running child = box.Start({"receive", "-i", peer.OutputPort(), "--idle", "20", "got.syx"});
    ASSERT_TRUE(child.WaitForError("Start the bulk dump on the MIDI device.\n")) << child.Wait().err;
    peer.Send(part);
    ASSERT_TRUE(peer.WaitSent(part.size(), 30s));
    peer.Vanish();
    const auto vanished = std::chrono::steady_clock::now();
    const Outcome o = child.Wait(60s);
    EXPECT_LT(std::chrono::steady_clock::now() - vanished, 5s) << "the closed port was not noticed";
    if (c.cutAt == std::string::npos) {
      EXPECT_EQ(o.exitCode, 0) << o.err;
      EXPECT_NE(o.err.find("The MIDI input port closed"), std::string::npos) << o.err;
      const Bytes got = box.Read("got.syx");
      EXPECT_TRUE(got == dump) << FirstDifference(got, dump);
      std::filesystem::remove(box.Path("got.syx"));
    } else {
      EXPECT_EQ(o.exitCode, 1) << o.err;
      EXPECT_FALSE(std::filesystem::exists(box.Path("got.syx")));
      EXPECT_NE(o.err.find("The last exclusive message is incomplete"), std::string::npos) << o.err;
      const Bytes got = TakeKeptRecording(box, o.err);
      EXPECT_TRUE(got == part) << FirstDifference(got, part);
    }
  }
}

// A peer killed in the middle of a transfer stalls a synchronous server; the
// silence is no end of a dump, and bytes that did not leave are not "sent".
TEST_F(CliJack, APeerKilledMidTransferFailsTheReceiveAndTheSendWithinTwoSeconds) {
  const Bytes dump = MixedDump(400 << 10);
  box.Write("dump.syx", dump);
  // Short client timeout: it waits out a killed client for ten times that.
  // Each half has a server of its own, so neither waits out the other's kill.
  {
    SCOPED_TRACE("receive");
    if (UnderPipeWire()) GTEST_SKIP() << "needs a jackd of its own";
    OwnServer server("killed-sender", "sync 500");
    ASSERT_TRUE(server.Started());
    box.SetEnv("JACK_DEFAULT_SERVER", server.Name());
    Peer peer(server.Name(), {"killed-sender", "send", box.Path("dump.syx").string()});
    ASSERT_TRUE(peer.Ready());
    Running child = box.Start({"receive", "-i", "killed-sender:out", "--idle", "3", "got.syx"});
    ASSERT_TRUE(child.WaitForError("Start the bulk dump on the MIDI device.\n")) << child.Wait().err;
    peer.Go();
    ASSERT_TRUE(peer.WaitFor("sending"));
    peer.Kill();
    const auto killed = std::chrono::steady_clock::now();
    const Outcome o = child.Wait(60s);
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 2s);
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_FALSE(std::filesystem::exists(box.Path("got.syx")));
    const Bytes kept = TakeKeptRecording(box, o.err);
    EXPECT_GT(kept.size(), 0u) << o.err;
    EXPECT_LT(kept.size(), dump.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), dump.begin())) << "what came is kept as it came";
  }
  {
    SCOPED_TRACE("send");
    OwnServer server("killed-receiver", "sync 500");
    ASSERT_TRUE(server.Started());
    box.SetEnv("JACK_DEFAULT_SERVER", server.Name());
    Peer peer(server.Name(), {"killed-receiver", "sink"});
    ASSERT_TRUE(peer.Ready());
    box.SetEnv("VELMORAX_MIDI_RATE", "100000");  // four seconds of sending
    Running child = box.Start({"send", "-o", "killed-receiver:in", "dump.syx"});
    ASSERT_TRUE(peer.WaitFor("receiving")) << child.Wait().err;
    peer.Kill();
    const auto killed = std::chrono::steady_clock::now();
    const Outcome o = child.Wait(60s);
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 2s);
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_EQ(o.err.find("Sent successfully"), std::string::npos) << o.err;
  }
}

// A server that stops answering (here stopped outright) never means a silent
// wait: each command says within two seconds that it waits, and gives up at
// the bound with the driver's words and a failure.
TEST_F(CliJack, AStalledServerIsToldWithinTwoSecondsAndGivenUpAtTheBound) {
  if (UnderPipeWire()) GTEST_SKIP() << "needs a jackd of its own to stop";
  OwnServer server("stalled", "sync");
  ASSERT_TRUE(server.Started());
  box.SetEnv("JACK_DEFAULT_SERVER", server.Name());
  box.SetEnv("VELMORAX_JACK_TIMEOUT", "3");
  box.Write("dump.syx", MakeSysEx(64, 1));
  const pid_t pid = server.Pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  struct Resume {
    pid_t pid;
    ~Resume() { ::kill(pid, SIGCONT); }
  } resume{pid};

  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"ports", {"ports"}},
      {"send", {"send", "-o", "stalled-peer:in", "dump.syx"}},
      {"receive", {"receive", "-i", "stalled-peer:out", "--idle", "1", "got.syx"}},
  };
  // All three at once: each waits out the same bound.
  std::vector<std::pair<std::chrono::steady_clock::time_point, Running>> children;
  for (const auto& c : cases) children.emplace_back(std::chrono::steady_clock::now(), box.Start(c.args));
  for (std::size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto& [start, child] = children[i];
    ASSERT_TRUE(child.WaitForError("velmorax: Waiting for the JACK server (" + server.Name() + ")…\n", 10s))
        << child.Wait().err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto& [start, child] = children[i];
    const Outcome o = child.Wait(30s);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 3s);
    EXPECT_LT(took, 5s);
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_NE(o.err.find("The JACK server (" + server.Name() + ") did not answer within 3 s."), std::string::npos)
        << o.err;
  }
  EXPECT_FALSE(std::filesystem::exists(box.Path("got.syx")));
}

// An asynchronous server (what users run) drops the events of a late client
// without a word; its xruns are the only sign, and a receive that saw them
// keeps its recording from the user's name.
TEST_F(CliJack, XrunsOnAnAsynchronousServerAreReportedAndTheRecordingIsKept) {
  if (UnderPipeWire()) GTEST_SKIP() << "needs an asynchronous jackd of its own";
  OwnServer own("async", "async");
  ASSERT_TRUE(own.Started());
  const std::string& server = own.Name();
  {
    JackInstrument synth("async-synth", server);
    ASSERT_TRUE(synth.IsOpen()) << synth.Error();
    box.SetEnv("JACK_DEFAULT_SERVER", server);
    Running child = box.Start({"receive", "-i", synth.OutputPort(), "--idle", "2", "got.syx"});
    ASSERT_TRUE(child.WaitForError("Start the bulk dump on the MIDI device.\n")) << child.Wait().err;
    Peer late(server, {"late-client", "stall", "20"});  // four periods late, every cycle
    ASSERT_TRUE(late.Ready());
    const Bytes dump = MixedDump(100 << 10);
    synth.Send(dump);
    ASSERT_TRUE(synth.WaitSent(dump.size(), 60s));
    late.Kill();
    const Outcome o = child.Wait(60s);
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_NE(o.err.find("xruns during the transfer; bytes may have been dropped"), std::string::npos) << o.err;
    EXPECT_FALSE(std::filesystem::exists(box.Path("got.syx")));
    EXPECT_FALSE(TakeKeptRecording(box, o.err).empty()) << o.err;
  }
  {
    // A send that met xruns has one outcome line, the warning, not a
    // "Sent successfully" first.
    SCOPED_TRACE("send");
    JackInstrument synth("async-sink", server);
    ASSERT_TRUE(synth.IsOpen()) << synth.Error();
    box.Write("dump.syx", MixedDump(100 << 10));
    Peer late(server, {"late-client", "stall", "20"});
    ASSERT_TRUE(late.Ready());
    const Outcome o = box.Run({"send", "-o", synth.InputPort(), "dump.syx"}, 60s);
    late.Kill();
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_EQ(o.err.find("Sent successfully"), std::string::npos) << o.err;
    EXPECT_TRUE(o.err.starts_with("velmorax: dump.syx: The JACK server reported ")) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
}

}  // namespace
}  // namespace vmx::test
