// An instrument of the tests' own on the tests' private JACK server: a JACK
// client with one MIDI input port ("<name>:in", which the program sends to)
// and one MIDI output port ("<name>:out", which the program receives from).
//
// It records every event it receives with its arrival time, sends byte
// streams in events of a chosen size (with real-time bytes as events of their
// own if asked), and vanishes on demand, as a device does when unplugged.
//
// Use from a test (link vmx_jack_instrument; give the test LAUNCHER
// ${VMX_JACK_WORLD} so that it runs in a world of its own with its server):
//
//   vmx::test::UseTestJackServer(200000);   // before the first MIDI call
//   vmx::test::JackInstrument synth("synth");
//   ASSERT_TRUE(synth.IsOpen()) << synth.Error();
//   ... open the output device named "synth:in", send ...
//   ASSERT_TRUE(synth.WaitReceived(n, 10s));
//   EXPECT_EQ(synth.Received(), expected);
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vmx::test {

using Bytes = std::vector<std::uint8_t>;

// A variable tests/integration/jack-world sets for the test; a test started
// without it says so and exits. VMX_TEST_JACK_STATE: a folder for servers of
// the test's own.
const char* TestWorldVariable(const char* name);

// The test's server (VMX_TEST_JACK_SERVER), started by tests/integration/jack-world.
const char* TestJackServerName();

// Points this process's MIDI functions at the private server: sets
// VELMORAX_MIDI_API=jack, JACK_DEFAULT_SERVER and VELMORAX_MIDI_RATE (bytes a
// second; 0 = unpaced), and JACK_NO_START_SERVER so nothing starts a server.
// Call before the first MIDI function of the process; the choice is made once.
void UseTestJackServer(std::uint32_t bytesPerSecond);

class JackInstrument {
 public:
  using Clock = std::chrono::steady_clock;

  struct Event {
    Clock::time_point arrival;  // when the process callback had read it (never before it was sent)
    Bytes bytes;
    // Its time on JACK's clock: the cycle's first frame plus the event's
    // offset in it, as a receiver that keeps event times (a hardware port)
    // plays it. Differences (modulo 2^32) in frames of SampleRate().
    std::uint32_t frame = 0;
  };

  struct SendOptions {
    std::size_t eventBytes = 256;      // largest event it sends; a dump goes in pieces of this size
    bool splitAtMessageEnd = true;     // an event ends after each F7, so short messages go whole
    bool realtimeAsEvents = false;     // bytes F8-FF go as one-byte events of their own
    std::size_t bytesPerCycle = 8192;  // at most this much a process cycle (21 ms on the test server, 5.3 ms on others)
  };

  // Opens the client with exactly this name on the tests' server, or on the
  // one named (never starting one), registers its ports and activates it.
  explicit JackInstrument(std::string name = "instrument", std::string server = TestJackServerName());
  // realtime: its process thread at real-time priority, as a server's own
  // driver of a hardware port is, so that on a loaded machine what it misses
  // is not its own doing (the servers here run without real-time scheduling).
  JackInstrument(std::string name, std::string server, bool realtime);
  ~JackInstrument();
  JackInstrument(const JackInstrument&) = delete;
  JackInstrument& operator=(const JackInstrument&) = delete;

  bool IsOpen() const { return m_client != nullptr; }
  // Why it did not open, or what went wrong since (a record overflowed, the
  // server threw the client out); empty when all is well. Worth printing with
  // a failed expectation.
  std::string Error() const;
  std::string InputPort() const { return m_name + ":in"; }
  std::string OutputPort() const { return m_name + ":out"; }

  // Everything received so far, in order, and the events that carried it.
  Bytes Received() const;
  std::vector<Event> Events() const;
  std::uint32_t SampleRate() const { return m_sampleRate; }
  std::size_t ReceivedCount() const { return m_recvBytes.load(std::memory_order_acquire); }
  bool WaitReceived(std::size_t n, std::chrono::milliseconds timeout) const;

  // Queues bytes to go out; returns at once. Sends queue up behind each other.
  void Send(Bytes bytes, SendOptions options);
  void Send(Bytes bytes) { Send(std::move(bytes), SendOptions{}); }
  std::size_t SentCount() const { return m_sentBytes.load(std::memory_order_acquire); }
  bool WaitSent(std::size_t n, std::chrono::milliseconds timeout) const;

  // Closes the client at once: its ports and their connections disappear.
  void Vanish();

 private:
  struct EventRecord {
    std::size_t offset;
    std::size_t size;
    Clock::time_point arrival;
    std::uint32_t frame = 0;  // as Event::frame
  };
  struct Job {
    Bytes bytes;
    SendOptions options;
  };

  static int ProcessThunk(std::uint32_t frames, void* self);
  int Process(std::uint32_t frames);
  void Receive(void* buffer);
  void Transmit(void* buffer);
  bool WaitFor(const std::atomic<std::size_t>& counter, std::size_t n, std::chrono::milliseconds timeout) const;

  std::string m_name;
  std::string m_error;
  void* m_client = nullptr;  // jack_client_t
  void* m_rtClient = nullptr;  // the same, for the process callback (set before it can run)
  void* m_in = nullptr;      // jack_port_t
  void* m_out = nullptr;

  // Reception: fixed storage filled by the process callback, which must not
  // allocate; the counters publish what is filled.
  Bytes m_recvStore;
  std::vector<EventRecord> m_recvEvents;
  std::atomic<std::size_t> m_recvBytes{0};
  std::atomic<std::size_t> m_recvEventCount{0};
  std::atomic<bool> m_recvOverflow{false};
  std::atomic<bool> m_shutDown{false};  // the server threw the client out
  std::uint32_t m_sampleRate = 48000;

  // Sending: jobs are appended under the mutex; the process callback only
  // try-locks it, so it never waits, and never frees a job.
  mutable std::mutex m_jobsMutex;
  std::vector<Job> m_jobs;
  std::size_t m_jobIndex = 0;   // job being sent
  std::size_t m_jobOffset = 0;  // its next byte
  std::atomic<std::size_t> m_sentBytes{0};
};

// A System-Exclusive message of exactly size bytes (at least 2): F0, data
// bytes 00-7F that differ from message to message by seed, F7.
Bytes MakeSysEx(std::size_t size, std::uint8_t seed = 0);

// bytes with the real-time byte rt inserted after every run of `every` bytes
// (before bytes[every], bytes[2 * every], ...; never first or last).
Bytes WithRealtime(const Bytes& bytes, std::size_t every, std::uint8_t rt = 0xF8);

}  // namespace vmx::test
