// bulkreq.ini of many devices: `request list` and `request build` against a
// plain count of the file's lines (list within 100 times the count on the
// 5 MB file, and time per MB flat across sizes), then the
// breadth-first walk over 20,000 directories against a plain recursive
// listing of the same tree.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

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

  std::printf("%-8s %8s %9s %12s %12s %12s %8s\n", "file", "devices", "lines", "count ms/MB", "list ms/MB",
              "build ms/MB", "list/cnt");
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
    const double listPerMb = listed * 1e3 / mb;
    std::printf("%-8s %8zu %9zu %12.3f %12.3f %12.3f %8.1f\n", (std::to_string(size / 1000) + " KB").c_str(), devices,
                lines, count * 1e3 / mb, listPerMb, build * 1e3 / mb, listed / count);
    if (devices == 27'505u) ok &= listed / count <= 100;
    // Slack for the machine's noise and for a file that no longer fits the
    // processor's caches, which costs the plain count as much (see its column).
    if (smallestListPerMb > 0) ok &= listPerMb <= smallestListPerMb * 1.5;
    if (smallestListPerMb == 0) smallestListPerMb = listPerMb;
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
