/*
 * Supplies the benchmarks with a port to play through, data to play and clocks to judge by. Dumps
 * are built in memory from F0 ... F7 messages and can be put into temporary files, whose paths
 * collect in one list that an exit handler works through. Time is read as a plain number of
 * seconds, so a caller measures by subtracting two readings of the same clock.
 */
#include "bench/BenchSupport.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/midi/BuiltinDevices.h"

namespace bench {

namespace {
std::vector<std::string> g_files;
void RemoveFiles() {
  for (const auto& f : g_files) std::remove(f.c_str());
}

// Being noreturn, it lets both loopback searches end without a value to return.
[[noreturn]] void NoLoopback() {
  std::fprintf(stderr, "the built-in loopback is not listed (VELMORAX_BUILTIN_MIDI=0?)\n");
  std::exit(2);
}
}  // namespace

WORD LoopbackOut(CMidi& m) {
  for (UINT i = 0; i < m.GetOutDeviceCount(); ++i) {
    const char* name = m.GetOutDeviceName(static_cast<WORD>(i));
    if (name && std::strcmp(name, vmx::midi::kLoopbackName) == 0) return static_cast<WORD>(i);
  }
  NoLoopback();
}

WORD LoopbackIn(CMidi& m) {
  for (UINT i = 0; i < m.GetInDeviceCount(); ++i) {
    const char* name = m.GetInDeviceName(static_cast<WORD>(i));
    if (name && std::strcmp(name, vmx::midi::kLoopbackName) == 0) return static_cast<WORD>(i);
  }
  NoLoopback();
}

// The filler is masked to 0..127, so no data byte can pass for F0 or F7. Messages(1, 6) gives F0
// 01 02 03 04 F7.
Bytes Messages(std::size_t count, std::size_t size) {
  Bytes out;
  out.reserve(count * size);
  for (std::size_t k = 0; k < count; ++k) {
    out.push_back(0xF0);
    for (std::size_t i = 1; i + 1 < size; ++i) out.push_back(static_cast<BYTE>((k + i) & 0x7F));
    out.push_back(0xF7);
  }
  return out;
}

// Six-byte messages are rounded down to whole ones: 100 bytes asked for give 16 messages, 96
// bytes.
Bytes ShortOrMixed(bool mixed, std::size_t bytes) {
  if (!mixed) return Messages(bytes / 6, 6);
  Bytes dump;
  const std::size_t sizes[] = {6, 300, 1000, 40, 2048, 600, 8000, 250, 12, 3000};
  for (std::size_t k = 0; dump.size() < bytes; ++k) {
    // The last message shrinks to the room left, but not below F0 F7: for 7 bytes, a 6-byte
    // message is followed by one of 2, making 8.
    const auto m =
        Messages(1, std::min<std::size_t>(sizes[k % std::size(sizes)], std::max<std::size_t>(bytes - dump.size(), 2)));
    dump.insert(dump.end(), m.begin(), m.end());
  }
  return dump;
}

std::string TempFile(const std::string& name, const Bytes& bytes) {
  // Registered with the first file only; the process id in the name keeps simultaneous runs apart.
  if (g_files.empty()) std::atexit(RemoveFiles);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vmx-bench-" + std::to_string(::getpid()) + "-" + name)).string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  g_files.push_back(path);
  return path;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long CurrentRssKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  // statm counts pages: with 4096-byte pages, 250 resident pages are 1000 KiB.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakRssKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double MemoryCopyRate(const Bytes& bytes, std::size_t piece) {
  Bytes to(bytes.size());
  double best = 0;
  for (int run = 0; run < 5; ++run) {
    const double t0 = WallSeconds();
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      std::memcpy(to.data() + at, bytes.data() + at, std::min(piece, bytes.size() - at));
    const double t = WallSeconds() - t0;
    // Read back, so the copy is not optimised away.
    volatile BYTE sink = to[to.size() / 2];
    (void)sink;
    if (t > 0) best = std::max(best, static_cast<double>(bytes.size()) / t);
  }
  return best;
}

}  // namespace bench
