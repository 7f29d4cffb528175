// Calls into a MIDI server's library that wait on the server (JACK's client
// open, activation, port registration, connection, deactivation, close). A
// server that stopped answering (stopped, hung, or a synchronous one waiting
// out a client that died) would keep such a call waiting for as long as it
// lasts, and the program silent. Here each such call runs on a thread of its
// own while the caller waits: after kSayWaitingAfter the caller says it
// waits, and after the bound (ServerAnswerBound) it gives up.
//
// A call into the library cannot be cancelled. The thread left inside it is
// detached and owns whatever the call needs (the caller hands that in by
// value or by shared pointer), so nothing is freed under it; until it
// returns, further calls on the same line fail at once rather than stack up
// more such threads. When it returns at last, the line is usable again.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace vmx::midi {

using namespace std::chrono_literals;

// Well inside the two seconds after which a user takes silence for a hang.
inline constexpr std::chrono::milliseconds kSayWaitingAfter = 1000ms;
// The give-up bound unless VELMORAX_JACK_TIMEOUT says otherwise: above what
// a busy server takes to admit a client, below a user's patience.
inline constexpr std::chrono::seconds kDefaultServerAnswerBound = 10s;

// kDefaultServerAnswerBound, or VELMORAX_JACK_TIMEOUT in seconds (a whole
// number from 1 to 3600; anything else is ignored). Read once.
std::chrono::milliseconds ServerAnswerBound();

// The JACK server the program talks to, as the user names it:
// JACK_DEFAULT_SERVER, or "default".
std::string JackServerName();

struct ServerWaitNotice {
  enum class Phase {
    Waiting,   // a call has waited kSayWaitingAfter
    Answered,  // the call that was said to wait has returned
    GaveUp,    // the call that was said to wait did not return within the bound
  };
  Phase phase;
  std::string server;
};
using ServerWaitObserver = std::function<void(const ServerWaitNotice&)>;

// The front end that presents the notices (the terminal's standard error,
// the panel's status line); none by default. Called on the waiting thread,
// inside the MIDI function that waits: it must not call the MIDI functions.
void SetServerWaitObserver(ServerWaitObserver observer);

class ServerLine {
 public:
  struct Timing {
    std::chrono::milliseconds sayAfter = kSayWaitingAfter;
    std::chrono::milliseconds bound = ServerAnswerBound();
  };
  ServerLine(std::string server, Timing timing);
  explicit ServerLine(std::string server) : ServerLine(std::move(server), Timing{}) {}

  // Runs call under the watch: true when it returned within the bound. False
  // at once while an earlier call given up is still inside the library.
  bool Call(std::function<void()> call) const;
  // An earlier call was given up and has not returned yet.
  bool Stuck() const;
  const std::string& Server() const { return m_server; }

 private:
  struct Shared;
  std::string m_server;
  Timing m_timing;
  std::shared_ptr<Shared> m_shared;
};

}  // namespace vmx::midi
