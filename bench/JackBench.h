// What the JACK benchmarks share: a private synchronous real-time JACK server, the
// plain client (bench_jack_plain) as a child process, ports by name.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "midi/Midi.h"

namespace bench {

// Runs the benchmark on a JACK server of its own: outside the tests' private
// world, re-runs the program inside one (never returns then); inside, starts
// a synchronous server with cycles of 256 frames at 48 kHz and names it in
// JACK_DEFAULT_SERVER. It runs with real-time scheduling where the system
// grants it, as jackd does by default: its clients' threads, the plain
// client's too, then run as a user's would. (On a server without it,
// Velmorax's client thread asks for real-time priority itself, which the
// plain client does not; what that costs is not what a byte costs.) With
// JACK_DEFAULT_SERVER set already, uses that one.
// Returns the server's name; it is stopped at exit.
std::string PrivateJackServer(char** argv);

// The plain client, as a child process with its stdin and stdout piped.
class PlainClient {
 public:
  explicit PlainClient(const std::vector<std::string>& args);
  ~PlainClient();  // kills it if it still runs
  PlainClient(const PlainClient&) = delete;
  PlainClient& operator=(const PlainClient&) = delete;

  // The port name of its "ready" line; empty when it ended or timed out.
  std::string Ready(double timeout);
  void Go();
  // Its "cpu" figure once it says "done" (then its stdin is closed and it
  // ends); nothing when it failed or timed out.
  std::optional<double> Done(double timeout);

 private:
  std::optional<std::string> Line(double timeout);
  pid_t m_pid = -1;
  int m_in = -1, m_out = -1;
  std::string m_pending;
};

WORD FindIn(CMidi& m, const std::string& name);  // exits when absent
WORD FindOut(CMidi& m, const std::string& name);

double Median(std::vector<double> v);

}  // namespace bench
