// Reception at full speed: the built-in loopback delivers 4 MiB of 6-byte
// messages and then 4 MiB as one long message as fast as it can, while the
// receiving loop polls every 150 ms, taking every completed block per tick
// (as the panel's timer will). Reports bytes lost, bytes recorded a second
// and the process's peak memory. Then 64 MiB of 6-byte messages arrive while
// nothing polls, so the driver stages them: the memory that takes, against
// the bytes staged (target: below twice as much). With the argument "fast",
// only the first part runs.
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "bench/BenchSupport.h"

int main(int argc, char** argv) {
  ::setenv("VELMORAX_MIDI_RATE", "0", 1);
  const std::size_t kPart = 4u << 20;
  bench::Bytes shortOnes = bench::Messages(kPart / 6, 6);
  shortOnes.resize(kPart / 6 * 6);
  const bench::Bytes longOne = bench::Messages(1, kPart);
  const std::string shortPath = bench::TempFile("short.syx", shortOnes);
  const std::string longPath = bench::TempFile("long.syx", longOne);
  const std::string recvPath = bench::TempFile("received", {});
  const std::size_t total = shortOnes.size() + longOne.size();

  CMidi receiver, sender;
  if (!receiver.OpenIn(bench::LoopbackIn(receiver)) || !sender.OpenOut(bench::LoopbackOut(sender))) {
    std::fprintf(stderr, "cannot open the loopback\n");
    return 2;
  }
  if (!receiver.StartReceiveToFile(recvPath)) {
    std::fprintf(stderr, "cannot start: %s\n", receiver.m_status.text.c_str());
    return 2;
  }
  const long rssBefore = bench::PeakRssKiB();

  std::atomic<bool> sent{false};
  bool sendOk = true;
  const double t0 = bench::WallSeconds();
  std::thread feeder([&] {
    sendOk = sender.SendFile(shortPath) && sender.SendFile(longPath);
    sent.store(true, std::memory_order_release);
  });

  std::size_t recorded = 0, ticks = 0, maxPerTick = 0;
  double lastByte = t0;
  bool writeOk = true;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ++ticks;
    const bool done = sent.load(std::memory_order_acquire);
    std::size_t thisTick = 0;
    for (;;) {
      DWORD n = 0;
      writeOk = receiver.PollReceiveToFile(&n) && writeOk;
      if (n == 0) break;
      thisTick += n;
    }
    recorded += thisTick;
    if (thisTick) lastByte = bench::WallSeconds();
    maxPerTick = std::max(maxPerTick, thisTick);
    if (done && thisTick == 0) break;
  }
  feeder.join();
  const DWORD lostByDriver = receiver.GetLostBytes();
  receiver.StopReceiveToFile();
  struct stat st {};
  ::stat(recvPath.c_str(), &st);

  const double seconds = lastByte - t0;
  std::printf("sent %zu bytes (%zu six-byte messages, then one of %zu bytes)%s\n", total, shortOnes.size() / 6,
              longOne.size(), sendOk ? "" : " -- a send FAILED");
  std::printf("  recorded by polling %zu bytes, file %lld bytes, in %.3f s over %zu ticks (at most %zu bytes a tick)\n",
              recorded, static_cast<long long>(st.st_size), seconds, ticks, maxPerTick);
  std::printf("  bytes lost %lld (driver's count %u)  (target 0)\n",
              static_cast<long long>(total) - static_cast<long long>(st.st_size), lostByDriver);
  std::printf("  recorded %.2f MB/s (%.0f bytes/s)\n", static_cast<double>(st.st_size) / seconds / 1e6,
              static_cast<double>(st.st_size) / seconds);
  {
    // The ceiling: the same bytes through memory in the loopback's pieces.
    bench::Bytes all = shortOnes;
    all.insert(all.end(), longOne.begin(), longOne.end());
    const double ceiling = bench::MemoryCopyRate(all, 32);
    std::printf("  ceiling (memory copy) %.0f MB/s; ratio %.4f (the polls' 150 ms pace included)\n", ceiling / 1e6,
                static_cast<double>(st.st_size) / seconds / ceiling);
  }
  std::printf("  peak memory %ld KiB (%ld KiB before the transfer)\n", bench::PeakRssKiB(), rssBefore);
  const bool fastOk = sendOk && writeOk && static_cast<std::size_t>(st.st_size) == total;
  // "fast": the first part only (for counting its system calls, say).
  if (argc > 1 && std::string_view(argv[1]) == "fast") return fastOk ? 0 : 1;

  // Staging: nothing polls while the whole dump arrives.
  const std::size_t kStaged = 64u << 20;
  std::string stagePath;
  {
    bench::Bytes many = bench::Messages(kStaged / 6, 6);
    stagePath = bench::TempFile("staged.syx", many);
  }
  if (!receiver.StartReceiveToFile(recvPath)) return 2;
  const long rssIdle = bench::CurrentRssKiB();
  const bool stageSent = sender.SendFile(stagePath);
  const long rssStaged = bench::CurrentRssKiB();
  for (;;) {
    DWORD n = 0;
    receiver.PollReceiveToFile(&n);
    if (n == 0) break;
  }
  const bool stageWhole = receiver.StopReceiveToFile() == TRUE;
  ::stat(recvPath.c_str(), &st);
  const double ratio = static_cast<double>(rssStaged - rssIdle) * 1024.0 / static_cast<double>(kStaged / 6 * 6);
  std::printf("staged %zu bytes of 6-byte messages%s: memory grew by %ld KiB, %.2f times the bytes (target below 2)\n",
              kStaged / 6 * 6, stageSent ? "" : " -- the send FAILED", rssStaged - rssIdle, ratio);
  std::printf("  then recorded %lld bytes%s\n", static_cast<long long>(st.st_size), stageWhole ? "" : " -- NOT whole");
  return fastOk && stageSent && stageWhole && ratio < 2.0 ? 0 : 1;
}
