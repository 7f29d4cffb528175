#include "platform/midi/Driver.h"

#include <atomic>

namespace vmx::midi {

namespace {
// Waiters sleep on this counter, never on the header itself: a header may be
// freed the moment its flag shows done, before a notify on it could run.
std::atomic<std::uint32_t> g_completions{0};
std::atomic<void (*)()> g_doneNotify{nullptr};
}  // namespace

namespace {
std::vector<std::vector<std::string>> Alone(const std::vector<std::string>& names) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& n : names) out.push_back({n});
  return out;
}
}  // namespace

std::vector<std::vector<std::string>> Driver::OutputAliases() { return Alone(OutputNames()); }
std::vector<std::vector<std::string>> Driver::InputAliases() { return Alone(InputNames()); }

MMRESULT Driver::OutputCaps(std::size_t index, std::string& name) {
  const auto names = OutputNames();
  if (index >= names.size()) return MMSYSERR_BADDEVICEID;
  name = names[index];
  return MMSYSERR_NOERROR;
}

MMRESULT Driver::InputCaps(std::size_t index, std::string& name) {
  const auto names = InputNames();
  if (index >= names.size()) return MMSYSERR_BADDEVICEID;
  name = names[index];
  return MMSYSERR_NOERROR;
}

void CompleteHeader(MIDIHDR* header, DWORD extraFlags) {
  // One store carries both changes, so a reader never sees DONE with INQUEUE.
  // A queued header's flags are the driver's alone (the program only reads
  // them until it sees DONE), so no other write can come between.
  const DWORD flags = header->dwFlags.load(std::memory_order_relaxed);
  header->dwFlags.store((flags & ~MHDR_INQUEUE) | MHDR_DONE | extraFlags, std::memory_order_release);
  g_completions.fetch_add(1, std::memory_order_release);
  g_completions.notify_all();
  if (auto* notify = g_doneNotify.load(std::memory_order_acquire)) notify();
}

}  // namespace vmx::midi

void midiSetDoneNotify(void (*notify)()) { vmx::midi::g_doneNotify.store(notify, std::memory_order_release); }

void midiWaitHeaderDone(const MIDIHDR* header) {
  using vmx::midi::g_completions;
  for (;;) {
    const std::uint32_t seen = g_completions.load(std::memory_order_acquire);
    if (header->dwFlags.load(std::memory_order_acquire) & MHDR_DONE) return;
    g_completions.wait(seen, std::memory_order_acquire);
  }
}
