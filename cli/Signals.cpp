#include "cli/Signals.h"

#include <pthread.h>

#include <atomic>

namespace vmx::cli {

namespace {

std::atomic<int> g_count{0};
std::atomic<int> g_first{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free atomics");

struct sigaction g_previousInt, g_previousTerm, g_previousHup, g_previousPipe;
sigset_t g_previousMask;
sigset_t g_waitMask;

extern "C" void OnInterrupt(int signal) {
  int none = 0;
  g_first.compare_exchange_strong(none, signal);
  g_count.fetch_add(1);
}

sigset_t Both() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

InterruptCounter::InterruptCounter() {
  g_count = 0;
  g_first = 0;
  const sigset_t both = Both();
  pthread_sigmask(SIG_BLOCK, &both, &g_previousMask);
  g_waitMask = g_previousMask;
  sigdelset(&g_waitMask, SIGINT);
  sigdelset(&g_waitMask, SIGTERM);
  sigdelset(&g_waitMask, SIGHUP);
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  // Restarted calls keep a driver thread that does take the signal undisturbed.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, &g_previousInt);
  sigaction(SIGTERM, &sa, &g_previousTerm);
  // A closed terminal or a logout stops a transfer as SIGTERM does: the
  // message under way ends with its F7, the recording is saved.
  sigaction(SIGHUP, &sa, &g_previousHup);
  // Once the terminal or a pipe reader is gone, a line to it fails instead
  // of killing the process before the transfer is wound up.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &g_previousPipe);
}

InterruptCounter::~InterruptCounter() {
  sigaction(SIGINT, &g_previousInt, nullptr);
  sigaction(SIGTERM, &g_previousTerm, nullptr);
  sigaction(SIGHUP, &g_previousHup, nullptr);
  sigaction(SIGPIPE, &g_previousPipe, nullptr);
  pthread_sigmask(SIG_SETMASK, &g_previousMask, nullptr);
}

void InterruptCounter::Arm() {
  const sigset_t both = Both();
  pthread_sigmask(SIG_UNBLOCK, &both, nullptr);
}

int InterruptCounter::Count() const { return g_count.load(); }
const sigset_t* InterruptCounter::WaitMask() const { return &g_waitMask; }
int InterruptCounter::FirstSignal() const { return g_first.load(); }

}  // namespace vmx::cli
