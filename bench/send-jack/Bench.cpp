// Unpaced sending to a JACK port, against a plain JACK client sending the
// same bytes to the same plain recorder, in the same run: 16 MiB of 6-byte
// System-Exclusive messages, then 16 MiB of mixed sizes, each once with
// SendFile (VELMORAX_MIDI_RATE=0) and once from the plain client (which cuts
// them into the same events and puts as many into every cycle's buffer as it
// holds), five rounds each, taken in turn. Prints the medians of the rates
// and of the CPU seconds the sending process spent, and their ratios
// (targets: rate at least 0.95, CPU at most 1.2 times the plain client's).
// The recorder's file is checked byte for byte every time.
//
//   bench_send_jack [MiB [RATE]]
//
// With RATE (bytes a second) SendFile runs at that pace instead, and its rate
// is measured against the lower of the rate and the plain client's (the CPU
// ratio is then only told). Runs on a private synchronous real-time JACK
// server of its own (see bench/JackBench.h), or on the one
// JACK_DEFAULT_SERVER names.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/JackBench.h"

namespace {

bool SameBytes(const std::string& path, const bench::Bytes& expected) {
  std::ifstream f(path, std::ios::binary);
  const bench::Bytes got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return got == expected;
}

struct Figures {
  std::vector<double> rate, cpu;
};

// One round of one sender: the recorder started, the sender sends, the
// recorder's file checked. False (and said) on any failure.
bool Round(bool ours, const bench::Bytes& dump, const std::string& path, const std::string& recording, Figures& f) {
  bench::PlainClient recorder({"record", recording, std::to_string(dump.size())});
  const std::string in = recorder.Ready(20);
  if (in.empty()) {
    std::fprintf(stderr, "the plain recorder did not start\n");
    return false;
  }
  double t0 = 0, cpu = 0;
  bool sent = true;
  std::optional<double> done;
  if (ours) {
    CMidi midi;
    if (!midi.OpenOut(bench::FindOut(midi, in))) {
      std::fprintf(stderr, "cannot open %s: %s\n", in.c_str(), midi.m_status.text.c_str());
      return false;
    }
    t0 = bench::WallSeconds();
    const double c0 = bench::ProcessCpuSeconds();
    sent = midi.SendFile(path) == TRUE;
    done = recorder.Done(120);
    cpu = bench::ProcessCpuSeconds() - c0;
  } else {
    bench::PlainClient sender({"send", path, in});
    if (sender.Ready(20).empty()) {
      std::fprintf(stderr, "the plain sender did not start\n");
      return false;
    }
    t0 = bench::WallSeconds();
    sender.Go();
    done = recorder.Done(120);
    const auto c = sender.Done(20);
    sent = c.has_value();
    cpu = c.value_or(0);
  }
  const double t1 = bench::WallSeconds();
  if (!sent || !done || !SameBytes(recording, dump)) {
    std::fprintf(stderr, "%s: %s\n", ours ? "SendFile" : "the plain client",
                 !sent ? "the send failed" : !done ? "the recorder did not get everything" : "bytes wrong");
    return false;
  }
  f.rate.push_back(static_cast<double>(dump.size()) / (t1 - t0));
  f.cpu.push_back(cpu);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string server = bench::PrivateJackServer(argv);
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
  const std::string rate = argc > 2 ? argv[2] : "0";
  ::setenv("VELMORAX_MIDI_API", "jack", 1);
  ::setenv("VELMORAX_MIDI_RATE", rate.c_str(), 1);
  const double paced = std::strtod(rate.c_str(), nullptr);
  const std::size_t target = mib << 20;
  const std::string recording = bench::TempFile("recorded", {});

  bool ok = true, met = true;  // no failure; every target met
  for (const bool mixed : {false, true}) {
    const bench::Bytes dump = bench::ShortOrMixed(mixed, target);
    const std::string path = bench::TempFile(mixed ? "mixed.syx" : "short.syx", dump);
    Figures ours, theirs;
    for (int round = 0; round < 5 && ok; ++round) {
      ok = Round(true, dump, path, recording, ours) && Round(false, dump, path, recording, theirs);
      if (ok)
        std::printf("  round %d: SendFile %.2f MB/s %.3f CPU-s, plain client %.2f MB/s %.3f CPU-s\n", round,
                    ours.rate.back() / 1e6, ours.cpu.back(), theirs.rate.back() / 1e6, theirs.cpu.back());
      std::fflush(stdout);
    }
    if (!ok) break;
    const double a = bench::Median(ours.rate), b = bench::Median(theirs.rate);
    const double ca = bench::Median(ours.cpu), cb = bench::Median(theirs.cpu);
    const double ceiling = paced > 0 ? std::min(paced, b) : b;
    const double rateRatio = a / ceiling, cpuRatio = cb > 0 ? ca / cb : 0;
    std::printf("JACK send of %zu bytes of %s at %s, medians of 5 on server %s\n", dump.size(),
                mixed ? "mixed messages" : "6-byte messages", paced > 0 ? (rate + " bytes/s").c_str() : "no pace",
                server.c_str());
    std::printf("  SendFile      %.2f MB/s, %.3f CPU-s\n", a / 1e6, ca);
    std::printf("  plain client  %.2f MB/s, %.3f CPU-s\n", b / 1e6, cb);
    std::printf("  rate ratio    %.3f to %s  (target >= 0.95)\n", rateRatio,
                paced > 0 && paced < b ? "the rate" : "the port");
    std::printf("  CPU ratio     %.2f  (target <= 1.2%s)\n", cpuRatio, paced > 0 ? "; told only when paced" : "");
    met = rateRatio >= 0.95 && (paced > 0 || cpuRatio <= 1.2) && met;
    std::fflush(stdout);
  }
  return ok && met ? 0 : 1;
}
