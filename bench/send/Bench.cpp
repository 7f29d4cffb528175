// Sending a dump through the built-in loopback: at the cable's rate the
// sender must sleep, not spin (CPU / wall well under 0.02), and lose no time
// between blocks (wall / ideal under 1.01); unpaced, how fast SendFile goes,
// against a memory copy of the same bytes (the path's ceiling) in the same run.
#include <cstdio>
#include <cstdlib>

#include "bench/BenchSupport.h"
#include "platform/midi/Pacer.h"

namespace {

struct Run {
  double wall, cpu;
  bool ok;
};

Run Send(const std::string& path) {
  CMidi midi;
  if (!midi.OpenOut(bench::LoopbackOut(midi))) {
    std::fprintf(stderr, "cannot open the loopback: %s\n", midi.m_status.text.c_str());
    std::exit(2);
  }
  const double w0 = bench::WallSeconds(), c0 = bench::ProcessCpuSeconds();
  const bool ok = midi.SendFile(path);
  const Run r{bench::WallSeconds() - w0, bench::ProcessCpuSeconds() - c0, ok};
  if (!ok) std::fprintf(stderr, "send failed: %s\n", midi.m_status.text.c_str());
  midi.CloseOut();
  return r;
}

}  // namespace

int main() {
  // 16 KiB in messages of mixed sizes, so blocks hold ends and starts of messages.
  bench::Bytes dump;
  for (std::size_t size : {6, 300, 1000, 40, 2048, 600}) {
    const auto m = bench::Messages(1, size);
    dump.insert(dump.end(), m.begin(), m.end());
  }
  while (dump.size() < 16384) {
    const auto m = bench::Messages(1, std::min<std::size_t>(250, 16384 - dump.size()));
    dump.insert(dump.end(), m.begin(), m.end());
  }
  const std::string paced = bench::TempFile("paced.syx", dump);

  ::unsetenv("VELMORAX_MIDI_RATE");
  const Run p = Send(paced);
  const double ideal = static_cast<double>(dump.size()) / vmx::midi::kCableBytesPerSecond;
  std::printf("paced send of %zu bytes at %u bytes/s\n", dump.size(), vmx::midi::kCableBytesPerSecond);
  std::printf("  wall %.3f s, ideal %.3f s, process CPU %.4f s\n", p.wall, ideal, p.cpu);
  std::printf("  CPU / wall   %.5f  (target < 0.02)\n", p.cpu / p.wall);
  std::printf("  wall / ideal %.5f  (target < 1.01)\n", p.wall / ideal);

  const bench::Bytes big = bench::Messages(4096, 1024);  // 4 MiB
  const std::string unpaced = bench::TempFile("unpaced.syx", big);
  ::setenv("VELMORAX_MIDI_RATE", "0", 1);
  const Run u = Send(unpaced);
  const double rate = static_cast<double>(big.size()) / u.wall;
  const double ceiling = bench::MemoryCopyRate(big, 32);  // the loopback's pieces
  std::printf("unpaced send of %zu bytes\n", big.size());
  std::printf("  wall %.3f s, %.1f MB/s (%.0f bytes/s), process CPU %.3f s\n", u.wall, rate / 1e6, rate, u.cpu);
  std::printf("  ceiling (memory copy in the loopback's 32-byte pieces) %.0f MB/s, ratio %.4f\n", ceiling / 1e6,
              rate / ceiling);
  return p.ok && u.ok ? 0 : 1;
}
