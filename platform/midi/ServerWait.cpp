/*
 * Runs a blocking call on a detached thread while the caller waits in two steps, first until it is
 * time to say so, then until the bound. Both threads meet in a shared block whose mutex guards
 * each call's flags and the count of calls given up. While that count is above zero, new calls are
 * refused. Notices go to one process-wide observer.
 */
#include "platform/midi/ServerWait.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace vmx::midi {

namespace {

std::mutex g_observerMutex;
ServerWaitObserver& Observer() {
  static auto* o = new ServerWaitObserver;  // never destroyed: calls at exit still find it
  return *o;
}

void Tell(ServerWaitNotice::Phase phase, const std::string& server) {
  ServerWaitObserver o;
  {
    std::lock_guard lock(g_observerMutex);
    // Copied so that the observer runs without the lock and may itself replace the observer.
    o = Observer();
  }
  if (o) o(ServerWaitNotice{phase, server});
}

}  // namespace

std::chrono::milliseconds ServerAnswerBound() {
  static const std::chrono::milliseconds bound = [] {
    const char* v = std::getenv("VELMORAX_JACK_TIMEOUT");
    if (!v || !*v) return std::chrono::milliseconds(kDefaultServerAnswerBound);
    long n = 0;
    for (const char* c = v; *c; ++c) {
      // Testing n before it grows keeps a long row of digits from overflowing; "36000" passes here
      // and is refused after the loop.
      if (*c < '0' || *c > '9' || n > 3600) return std::chrono::milliseconds(kDefaultServerAnswerBound);
      n = n * 10 + (*c - '0');
    }
    if (n < 1 || n > 3600) return std::chrono::milliseconds(kDefaultServerAnswerBound);
    return std::chrono::milliseconds(std::chrono::seconds(n));
  }();
  return bound;
}

std::string JackServerName() {
  const char* v = std::getenv("JACK_DEFAULT_SERVER");
  return v && *v ? v : "default";
}

void SetServerWaitObserver(ServerWaitObserver observer) {
  std::lock_guard lock(g_observerMutex);
  Observer() = std::move(observer);
}

// What a call's thread and the line share: the thread may outlive both the
// caller and the line.
struct ServerLine::Shared {
  std::mutex mutex;
  std::condition_variable returned;
  int stuck = 0;  // calls given up that are still inside the library
};

ServerLine::ServerLine(std::string server, Timing timing)
    : m_server(std::move(server)), m_timing(timing), m_shared(std::make_shared<Shared>()) {}

bool ServerLine::Stuck() const {
  std::lock_guard lock(m_shared->mutex);
  return m_shared->stuck > 0;
}

bool ServerLine::Call(std::function<void()> call) const {
  struct State {
    bool returned = false;
    bool givenUp = false;
  };
  auto state = std::make_shared<State>();
  // Shared, so the call is still there for the catch branch when no thread could be started.
  auto fn = std::make_shared<std::function<void()>>(std::move(call));
  std::unique_lock lock(m_shared->mutex);
  if (m_shared->stuck > 0) return false;
  try {
    std::thread([shared = m_shared, state, fn] {
      (*fn)();
      std::lock_guard l(shared->mutex);
      state->returned = true;
      // Only a call given up was counted, so only such a call takes itself off again.
      if (state->givenUp) --shared->stuck;
      shared->returned.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the call waits here, unwatched, rather than not at all.
    lock.unlock();
    (*fn)();
    return true;
  }
  const auto done = [&] { return state->returned; };
  const auto start = std::chrono::steady_clock::now();
  // With a bound shorter than sayAfter, the first wait ends at the bound.
  if (m_shared->returned.wait_until(lock, start + std::min(m_timing.sayAfter, m_timing.bound), done)) return true;
  // Unlocked during the notice, so the call's thread can record its return meanwhile.
  lock.unlock();
  Tell(ServerWaitNotice::Phase::Waiting, m_server);
  lock.lock();
  // Counted from start, so the time the observer takes is part of the bound.
  if (m_shared->returned.wait_until(lock, start + m_timing.bound, done)) {
    lock.unlock();
    Tell(ServerWaitNotice::Phase::Answered, m_server);
    return true;
  }
  // The lock is held since the last look at returned, so the call cannot return unnoticed between
  // that and the count.
  state->givenUp = true;
  ++m_shared->stuck;
  lock.unlock();
  Tell(ServerWaitNotice::Phase::GaveUp, m_server);
  return false;
}

}  // namespace vmx::midi
