// bulkreq.ini of many devices: `request list` and `request build` against a
// plain count of the file's lines (list within 100 times the count on the
// 5 MB file, and time per MB flat across sizes) and against awk printing the
// same listing, checked byte for byte (on the 55 MB file: `velmorax request
// list` as a process no slower than awk, within 1.5 times the file's size in
// memory beyond what the program takes to start, and a build of the first
// device within a tenth of the listing's time); then the breadth-first walk
// over 20,000 directories against a plain recursive listing of the same tree.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Requests.h"
#include "files/FileSearch.h"

namespace {

double Seconds(const std::function<void()>& run, int repeats) {
  double best = 1e30;
  for (int i = 0; i < repeats; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

std::string DeviceName(std::size_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "Synth %05zu", i);
  return name;
}

// Devices of four kinds each, 192 bytes a device.
void WriteFile(const std::string& path, std::size_t devices) {
  std::ofstream f(path, std::ios::binary);
  for (std::size_t i = 1; i <= devices; ++i) {
    std::string d = "[" + DeviceName(i) + "]\n";
    d += "! bank dumps\n";
    d += "All voices;F0 7D 56 NN 11 F7;\n";
    d += "One voice;F0 7D 56 NN 10 PP F7;P1:0-63:VOICE NUMBER;\n";
    d += "Patch;F0 41 NN 42 11 PP 00 F7;P1:0-127:PATCH NUMBER;\n";
    d += "Identity;F0 7E 7F 06 01 F7;\n\n";
    f << d;
  }
}

std::size_t CountLines(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  static char block[65536];
  std::size_t lines = 0, n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) lines += std::count(block, block + n, '\n');
  std::fclose(f);
  return lines;
}

// The listing as awk prints it: each header's name without its trailing
// brackets, then each definition's label indented.
constexpr const char* kAwkListing = R"(/^\[/ { n = substr($0, 2); sub(/\]+$/, "", n); print n; dev = 1; next }
dev && !/^[ \t]*$/ && !/^[!;]/ { k = $0; sub(/;.*/, "", k); print "  " k })";

struct Run {
  double seconds = 0;
  long peakKiB = 0;
  bool ok = false;
};

// A program run with its output to a file: wall time and peak memory.
Run Spawn(const std::vector<std::string>& args, const std::string& out) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Run r;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) == pid) {
      r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      r.peakKiB = usage.ru_maxrss;
      r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

// The fastest of a few runs, with the largest peak seen.
Run Best(const std::vector<std::string>& args, const std::string& out, int repeats) {
  Run best;
  best.seconds = 1e30;
  best.ok = true;
  for (int i = 0; i < repeats; ++i) {
    const Run r = Spawn(args, out);
    best.ok &= r.ok;
    best.seconds = std::min(best.seconds, r.seconds);
    best.peakKiB = std::max(best.peakKiB, r.peakKiB);
  }
  return best;
}

std::string Contents(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void MakeTree(const std::filesystem::path& root, int wide, int deep) {
  for (int i = 0; i < wide; ++i)
    for (int j = 0; j < deep; ++j) std::filesystem::create_directories(root / ("d" + std::to_string(i)) / ("e" + std::to_string(j)));
}

}  // namespace

int main() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vmx-bench-request-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::FILE* devnull = std::fopen("/dev/null", "w");
  const vmx::cli::Io io{devnull, stderr, vmx::cli::Language::English};
  bool ok = true;

  const std::string awkScript = (dir / "listing.awk").string();
  std::ofstream(awkScript) << kAwkListing << "\n";
  const std::string velmorax = VMX_PROGRAM;
  std::printf("%-8s %8s %9s %12s %12s %12s %8s %12s %8s\n", "file", "devices", "lines", "count ms/MB", "list ms/MB",
              "build ms/MB", "list/cnt", "awk ms/MB", "list/awk");
  double smallestListPerMb = 0;
  // 50 KB, 500 KB and 5 MB.
  for (const std::size_t devices : {275u, 2'750u, 27'505u}) {
    const std::string path = (dir / ("bulkreq-" + std::to_string(devices) + ".ini")).string();
    WriteFile(path, devices);
    const std::size_t size = std::filesystem::file_size(path);
    const double mb = static_cast<double>(size) / 1e6;
    std::size_t lines = 0;
    const int repeats = devices < 10'000 ? 20 : 5;
    const double count = Seconds([&] { lines = CountLines(path); }, repeats);
    vmx::cli::Options list;
    list.iniFile = path;
    int rc = 0;
    const double listed = Seconds([&] { rc |= vmx::cli::RunRequestList(list, io); }, repeats);
    // The last device's parameter kind: the longest way through the file.
    vmx::cli::BuildResult built;
    const double build =
        Seconds([&] { built = vmx::cli::BuildRequest(path, DeviceName(devices), "One voice", {"5"}, io); }, repeats);
    if (rc != 0 || built.exitCode != 0 || built.bytes.size() != 7) {
      std::fprintf(stderr, "request list or build failed on %s\n", path.c_str());
      ok = false;
    }
    const std::string ours = (dir / "ours.txt").string(), theirs = (dir / "awk.txt").string();
    const Run awk = Best({"awk", "-f", awkScript, path}, theirs, repeats);
    const Run program = Spawn({velmorax, "request", "list", "--file", path}, ours);
    if (!awk.ok || !program.ok || Contents(ours) != Contents(theirs)) {
      std::fprintf(stderr, "the listing of %s differs from awk's\n", path.c_str());
      ok = false;
    }
    const double listPerMb = listed * 1e3 / mb;
    std::printf("%-8s %8zu %9zu %12.3f %12.3f %12.3f %8.1f %12.3f %8.2f\n", (std::to_string(size / 1000) + " KB").c_str(),
                devices, lines, count * 1e3 / mb, listPerMb, build * 1e3 / mb, listed / count, awk.seconds * 1e3 / mb,
                listed / awk.seconds);
    if (devices == 27'505u) ok &= listed / count <= 100;
    // Slack for the machine's noise and for a file that no longer fits the
    // processor's caches, which costs the plain count as much (see its column).
    if (smallestListPerMb > 0) ok &= listPerMb <= smallestListPerMb * 1.5;
    if (smallestListPerMb == 0) smallestListPerMb = listPerMb;
  }

  // 55 MB: the program as a user runs it, against awk, one after the other.
  {
    const std::size_t devices = 286'000;
    const std::string path = (dir / "bulkreq-55MB.ini").string();
    WriteFile(path, devices);
    const double mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    const std::string out = (dir / "out.txt").string();
    const Run start = Best({velmorax, "--version"}, out, 3);
    const Run program = Best({velmorax, "request", "list", "--file", path}, out, 5);
    const Run awk = Best({"awk", "-f", awkScript, path}, out, 5);
    const Run first = Best({velmorax, "request", "build", "--file", path, DeviceName(1), "All voices"}, out, 5);
    const double beyond = static_cast<double>(program.peakKiB - start.peakKiB) * 1024 / 1e6;
    std::printf("55 MB, %zu devices: velmorax request list %.3f s, awk %.3f s (%.2f times); peak memory %ld KiB, "
                "%.2f times the file beyond the %ld KiB the program starts with; build of the first device %.3f s\n",
                devices, program.seconds, awk.seconds, program.seconds / awk.seconds, program.peakKiB, beyond / mb,
                start.peakKiB, first.seconds);
    ok &= program.ok && awk.ok && first.ok;
    ok &= program.seconds <= awk.seconds * 1.05;  // the machine's noise
    ok &= beyond <= mb * 1.5;
    ok &= first.seconds <= program.seconds / 10;
    std::filesystem::remove(path);
  }

  const std::filesystem::path tree = dir / "tree";
  MakeTree(tree, 100, 200);
  std::size_t walked = 0, listedDirs = 0;
  const double walk = Seconds(
      [&] {
        walked = 0;
        CFileSearch search;
        search.Start("*.*", tree.c_str(), 0, TRUE);
        while (search.NextSubDirectory()) ++walked;
      },
      3);
  const double plain = Seconds(
      [&] {
        listedDirs = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(tree))
          if (e.is_directory()) ++listedDirs;
      },
      3);
  std::printf("walk of %zu directories: %.3f s, a plain recursive listing of %zu: %.3f s (%.1f times)\n", walked, walk,
              listedDirs, plain, walk / plain);
  ok &= walked == listedDirs;

  std::fclose(devnull);
  std::filesystem::remove_all(dir);
  std::printf("%s\n", ok ? "ok" : "FAILED: a figure above is off its target");
  return ok ? 0 : 1;
}
