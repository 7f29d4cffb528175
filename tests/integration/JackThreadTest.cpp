// The priority of our JACK client's process thread. A server that grants its
// clients real-time scheduling (PipeWire gives each client's thread
// SCHED_FIFO with SCHED_RESET_ON_FORK) must find ours where it put it: a
// thread demoted below the other clients of the graph is the one late for a
// cycle on a busy machine, and the events of that cycle are gone.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/midi/MidiTesting.h"
#include "platform/midi/MmSystem.h"
#include "tests/integration/support/JackInstrument.h"

namespace {

using namespace std::chrono_literals;
using vmx::test::Bytes;
using vmx::test::JackInstrument;

// Each thread of this process and its real-time priority (0 when it has none).
std::map<pid_t, int> ThreadPriorities() {
  std::map<pid_t, int> out;
  DIR* dir = ::opendir("/proc/self/task");
  if (!dir) return out;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const pid_t tid = static_cast<pid_t>(std::stol(e->d_name));
    const int policy = ::sched_getscheduler(tid) & ~SCHED_RESET_ON_FORK;
    sched_param p{};
    if (policy < 0 || ::sched_getparam(tid, &p) != 0) continue;
    out[tid] = (policy == SCHED_FIFO || policy == SCHED_RR) ? p.sched_priority : 0;
  }
  ::closedir(dir);
  return out;
}

int Highest(const std::map<pid_t, int>& threads) {
  int top = 0;
  for (const auto& [tid, prio] : threads) top = std::max(top, prio);
  return top;
}

UINT FindOutput(const std::string& name) {
  for (UINT i = 0; i < midiOutGetNumDevs(); ++i) {
    MIDIOUTCAPS caps;
    if (midiOutGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR && name == caps.szPname) return i;
  }
  return 0xFFFF;
}

TEST(JackThread, OursRunsAtLeastAsHighAsAPlainClientTheServerScheduled) {
  vmx::test::UseTestJackServer(250000);
  // A plain client, whose threads are as the server made them.
  JackInstrument synth("prio-synth");
  ASSERT_TRUE(synth.IsOpen()) << synth.Error();
  const std::map<pid_t, int> before = ThreadPriorities();

  const UINT device = FindOutput(synth.InputPort());
  ASSERT_NE(device, 0xFFFFu);
  HMIDIOUT out = 0;
  ASSERT_EQ(midiOutOpen(&out, device, 0, 0, 0), MMSYSERR_NOERROR);
  // A note-off through our port: our process thread has run its cycles.
  ASSERT_EQ(midiOutShortMsg(out, 0x00003C80), MMSYSERR_NOERROR);
  ASSERT_TRUE(synth.WaitReceived(3, 10s)) << synth.Error();

  std::map<pid_t, int> ours = ThreadPriorities();
  for (const auto& [tid, prio] : before) ours.erase(tid);
  ASSERT_FALSE(ours.empty()) << "our client started no thread";
  EXPECT_GE(Highest(ours), Highest(before)) << "the server's clients run at " << Highest(before);

  midiOutClose(out);
  vmx::midi::ResetMidiSystem();
}

}  // namespace
