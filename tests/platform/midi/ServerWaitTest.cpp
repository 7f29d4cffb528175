/*
 * Runs short, slow and blocked functions through ServerLine::Call and checks the returned bool
 * against the phases an observer collected meanwhile. A blocked function is held by a promise that
 * the test releases itself, so the order of events does not hang on sleeps. Stuck() is what links
 * one call to the next: while it is true, a further Call returns false without running its
 * function.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/midi/ServerWait.h"

namespace {

using namespace std::chrono_literals;
using vmx::midi::ServerLine;
using vmx::midi::ServerWaitNotice;
using Phase = ServerWaitNotice::Phase;
using Steady = std::chrono::steady_clock;

// The notices told while it lives, in order.
class Notices {
 public:
  Notices() {
    vmx::midi::SetServerWaitObserver([this](const ServerWaitNotice& n) {
      std::lock_guard lock(m_mutex);
      m_phases.push_back(n.phase);
      EXPECT_EQ(n.server, "studio");
    });
  }
  // The observer captured this object's address, so it is taken off before the mutex and the
  // vector are destroyed.
  ~Notices() { vmx::midi::SetServerWaitObserver(nullptr); }
  std::vector<Phase> Phases() {
    std::lock_guard lock(m_mutex);
    return m_phases;
  }

 private:
  std::mutex m_mutex;
  std::vector<Phase> m_phases;
};

const ServerLine::Timing kTiming{.sayAfter = 100ms, .bound = 600ms};

TEST(ServerLine, SaysAWaitOnlyOnceItHasLastedAndThenThatItWasAnswered) {
  Notices notices;
  const ServerLine line("studio", kTiming);
  EXPECT_TRUE(line.Call([] {}));
  EXPECT_TRUE(notices.Phases().empty()) << "a prompt answer is no wait";

  // 300 ms lies between sayAfter (100 ms) and bound (600 ms), so the wait is told but not given
  // up.
  EXPECT_TRUE(line.Call([] { std::this_thread::sleep_for(300ms); }));
  EXPECT_EQ(notices.Phases(), (std::vector{Phase::Waiting, Phase::Answered}));
}

// A call that does not return is given up at the bound; its thread keeps
// what it holds, the line refuses further calls at once until it returns,
// and then serves again.
TEST(ServerLine, GivesUpAtTheBoundAndServesAgainOnceTheCallLeftReturns) {
  Notices notices;
  const ServerLine line("studio", kTiming);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto held = std::make_shared<int>(0);
  // Captured by reference, unlike the other two, so the get() below must come before this frame
  // ends.
  std::promise<int> seenLate;

  const auto start = Steady::now();
  EXPECT_FALSE(line.Call([released, held, &seenLate] {
    released.wait();
    ++*held;
    seenLate.set_value(*held);
  }));
  const auto waited = Steady::now() - start;
  EXPECT_GE(waited, kTiming.bound);
  // The 500 ms are slack for a busy machine.
  EXPECT_LT(waited, kTiming.bound + 500ms);
  EXPECT_EQ(notices.Phases(), (std::vector{Phase::Waiting, Phase::GaveUp}));
  EXPECT_TRUE(line.Stuck());

  bool ran = false;
  const auto refused = Steady::now();
  EXPECT_FALSE(line.Call([&ran] { ran = true; }));
  EXPECT_LT(Steady::now() - refused, kTiming.sayAfter) << "refused at once, not after another wait";
  EXPECT_FALSE(ran);

  std::weak_ptr<int> watch = held;
  held.reset();
  EXPECT_FALSE(watch.expired()) << "the thread left in the call owns what it uses";
  release.set_value();
  EXPECT_EQ(seenLate.get_future().get(), 1);
  // seenLate is set inside the call, a little before the line can see it return, hence the
  // polling.
  const auto deadline = Steady::now() + 5s;
  while (line.Stuck() && Steady::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(line.Stuck());
  EXPECT_TRUE(line.Call([&ran] { ran = true; }));
  EXPECT_TRUE(ran);
}

// Copies share the line: what one gave up, the others do not call into.
TEST(ServerLine, CopiesShareWhatIsStuck) {
  const ServerLine line("studio", {.sayAfter = 10ms, .bound = 50ms});
  const ServerLine copy = line;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  EXPECT_FALSE(line.Call([released] { released.wait(); }));
  EXPECT_TRUE(copy.Stuck());
  // The lambda owns its copy of the future, so the thread can still finish after these locals are
  // gone.
  release.set_value();
}

}  // namespace
