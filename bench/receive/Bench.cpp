// Reception at full speed: the built-in loopback delivers 4 MiB of 6-byte
// messages and then 4 MiB as one long message as fast as it can, while the
// receiving loop polls every 150 ms, taking every completed block per tick
// (as the panel's timer will). Reports bytes lost, bytes recorded a second
// and the process's peak memory. Then 64 MiB of 6-byte messages arrive while
// nothing polls, so the driver stages them: the memory that takes, against
// the bytes staged (target: below twice as much). With the argument "fast",
// only the first part runs.
//
// Then, where JACK is built in (alone with the argument "jack"), reception
// from a JACK port against a plain JACK recorder, in the same run on a
// private synchronous real-time server: a plain client sends 64 MiB of 6-byte
// System-Exclusive messages, then 64 MiB of mixed sizes, at the port's
// limit, once to a reception as the terminal's receive runs it (polled every
// 40 ms, the recording checked at the stop) and once to the plain recorder,
// five rounds each in turn. Prints the medians of the rates and of the CPU
// seconds the receiving process spent, and their ratios (targets: rate at
// least 0.95, CPU at most 1.2 times the plain recorder's).
//
//   bench_receive [fast | jack [MiB_SHORT [MiB_MIXED]]]
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "bench/BenchSupport.h"

#ifdef VMX_BENCH_JACK
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/JackBench.h"
#include "receive/ReceiveSession.h"

namespace {

struct Figures {
  std::vector<double> rate, cpu;
};

bool SameBytes(const std::string& path, const bench::Bytes& expected) {
  std::ifstream f(path, std::ios::binary);
  const bench::Bytes got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return got == expected;
}

// One round of one receiver: the plain sender sends the dump, the receiver's
// file is checked. False (and said) on any failure.
bool Round(bool ours, const bench::Bytes& dump, const std::string& path, const std::string& recording, Figures& f) {
  bench::PlainClient sender({"send", path});
  const std::string out = sender.Ready(20);
  if (out.empty()) {
    std::fprintf(stderr, "the plain sender did not start\n");
    return false;
  }
  double t0 = 0, t1 = 0, cpu = 0;
  bool whole = true;
  if (ours) {
    CMidi midi;
    if (!midi.OpenIn(bench::FindIn(midi, out))) {
      std::fprintf(stderr, "cannot open %s: %s\n", out.c_str(), midi.m_status.text.c_str());
      return false;
    }
    CReceiveSession session(midi);
    if (!session.StartAt(recording)) {
      std::fprintf(stderr, "cannot start: %s\n", session.m_status.text.c_str());
      return false;
    }
    t0 = bench::WallSeconds();
    const double c0 = bench::ProcessCpuSeconds();
    sender.Go();
    // As the terminal's receive: every completed block, then a 40 ms tick.
    std::uint64_t got = 0;
    while (got < dump.size() && bench::WallSeconds() < t0 + 120) {
      for (;;) {
        const CReceiveSession::Block block = session.Poll();
        if (!block.written || session.PortEnded() || block.bytes == 0) break;
        got += block.bytes;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    t1 = bench::WallSeconds();
    session.Stop();
    cpu = bench::ProcessCpuSeconds() - c0;
    whole = session.Verdict() == ReceiveVerdict::Whole;
    whole = sender.Done(20).has_value() && whole;
    for (const ReceiveFault& fault : session.Faults()) std::fprintf(stderr, "reception: %s\n", fault.status.textEn.c_str());
  } else {
    bench::PlainClient recorder({"record", recording, std::to_string(dump.size()), out});
    if (recorder.Ready(20).empty()) {
      std::fprintf(stderr, "the plain recorder did not start\n");
      return false;
    }
    t0 = bench::WallSeconds();
    sender.Go();
    const auto c = recorder.Done(120);
    t1 = bench::WallSeconds();
    whole = c.has_value() && sender.Done(20).has_value();
    cpu = c.value_or(0);
  }
  if (!whole || !SameBytes(recording, dump)) {
    std::fprintf(stderr, "%s: %s\n", ours ? "reception" : "the plain recorder",
                 whole ? "bytes wrong" : "not whole or not everything came");
    return false;
  }
  f.rate.push_back(static_cast<double>(dump.size()) / (t1 - t0));
  f.cpu.push_back(cpu);
  return true;
}

bool JackReception(std::size_t shortMiB, std::size_t mixedMiB, const std::string& server) {
  const std::string recording = bench::TempFile("jack-received", {});
  bool ok = true, met = true;  // no failure; every target met
  for (const bool mixed : {false, true}) {
    const std::size_t target = (mixed ? mixedMiB : shortMiB) << 20;
    const bench::Bytes dump = bench::ShortOrMixed(mixed, target);
    const std::string path = bench::TempFile(mixed ? "jack-mixed.syx" : "jack-short.syx", dump);
    Figures ours, theirs;
    for (int round = 0; round < 5 && ok; ++round) {
      // A loaded machine makes a server miss a cycle now and then: a round
      // that failed is run again, and a fault that stays fails all three.
      for (int attempt = 1;; ++attempt) {
        const std::size_t had = ours.rate.size();
        ok = Round(true, dump, path, recording, ours) && Round(false, dump, path, recording, theirs);
        if (ok || attempt == 3) break;
        for (Figures* f : {&ours, &theirs}) {
          f->rate.resize(had);
          f->cpu.resize(had);
        }
        std::printf("  round %d failed; running it again\n", round);
      }
      if (ok)
        std::printf("  round %d: reception %.2f MB/s %.3f CPU-s, plain recorder %.2f MB/s %.3f CPU-s\n", round,
                    ours.rate.back() / 1e6, ours.cpu.back(), theirs.rate.back() / 1e6, theirs.cpu.back());
      std::fflush(stdout);
    }
    if (!ok) break;
    const double a = bench::Median(ours.rate), b = bench::Median(theirs.rate);
    const double ca = bench::Median(ours.cpu), cb = bench::Median(theirs.cpu);
    std::printf("JACK reception of %zu bytes of %s, medians of 5 on server %s\n", dump.size(),
                mixed ? "mixed messages" : "6-byte messages", server.c_str());
    std::printf("  reception       %.2f MB/s, %.3f CPU-s\n", a / 1e6, ca);
    std::printf("  plain recorder  %.2f MB/s, %.3f CPU-s\n", b / 1e6, cb);
    std::printf("  rate ratio      %.3f  (target >= 0.95)\n", a / b);
    std::printf("  CPU ratio       %.2f  (target <= 1.2)\n", cb > 0 ? ca / cb : 0);
    met = a / b >= 0.95 && cb > 0 && ca / cb <= 1.2 && met;
    std::fflush(stdout);
  }
  return ok && met;
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef VMX_BENCH_JACK
  const std::string server = argc > 1 && std::string_view(argv[1]) == "fast" ? "" : bench::PrivateJackServer(argv);
  // Chosen once for the process, before the loopback's parts open anything.
  if (!server.empty()) ::setenv("VELMORAX_MIDI_API", "jack", 1);
  if (argc > 1 && std::string_view(argv[1]) == "jack")
    return JackReception(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 64,
                         argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 64, server)
               ? 0
               : 1;
#endif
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
  bool jackOk = true;
#ifdef VMX_BENCH_JACK
  jackOk = JackReception(64, 64, server);
#endif
  return fastOk && stageSent && stageWhole && ratio < 2.0 && jackOk ? 0 : 1;
}
