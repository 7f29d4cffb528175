#include "tests/layers/support/IncludeRules.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>

namespace vmx::layers {
namespace {

namespace fs = std::filesystem;

// A place in the layering: its rank (a file may include equal or lower
// ranks), whether it is a window target (only windows include windows), and
// its group (the two front ends share a rank but never include each other).
struct Unit {
  int rank;
  bool window;
  const char* group;
};

struct Row {
  const char* prefix;
  Unit unit;
};

// Longest prefixes first.
constexpr Row kTable[] = {
    {"platform/", {0, false, "platform"}},
    {"framework/core/", {1, false, "framework"}},
    {"framework/win/", {1, true, "framework"}},
    {"res/", {1, true, "res"}},
    {"status/", {2, false, "status"}},
    {"dump/", {3, false, "dump"}},
    {"midi/win/", {4, true, "midi"}},
    {"midi/", {4, false, "midi"}},
    {"files/win/", {4, true, "files"}},
    {"files/", {4, false, "files"}},
    {"request/win/", {4, true, "request"}},
    {"request/", {4, false, "request"}},
    {"receive/", {5, false, "receive"}},
    {"keyboard/win/", {5, true, "keyboard"}},
    {"keyboard/", {5, false, "keyboard"}},
    {"hexview/win/", {5, true, "hexview"}},
    {"hexview/", {5, false, "hexview"}},
    {"app/win/", {6, true, "app"}},
    {"app/", {6, false, "app"}},
    {"cli/", {6, false, "cli"}},
    {"main/", {7, true, "main"}},
};

// Folders whose files may use Qt.
constexpr const char* kQtFolders[] = {"framework/win/", "res/"};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::optional<Unit> UnitOf(const std::string& path) {
  for (const auto& row : kTable)
    if (StartsWith(path, row.prefix)) return row.unit;
  return std::nullopt;
}

std::string Generic(const fs::path& p) { return p.lexically_normal().generic_string(); }

std::optional<std::string> Check(const std::string& from, const std::string& target, bool angled) {
  if (angled) {
    const bool qt = std::regex_search(target, std::regex("^Q[A-Za-z]*(/|$)"));
    if (!qt) return std::nullopt;
    for (const char* f : kQtFolders)
      if (StartsWith(from, f)) return std::nullopt;
    return "Qt outside framework/win and res/";
  }
  if (StartsWith(target, "tests/")) return "production code includes a test file";
  const auto a = UnitOf(from), b = UnitOf(target);
  if (!a || !b) return std::nullopt;
  if (b->rank > a->rank) return std::string("reaches up to the ") + b->group + " layer";
  if (b->window && !a->window) return "a core includes a window target";
  if (a->rank == b->rank && a->rank == 6 && std::string(a->group) != b->group)
    return "one front end includes the other";
  return std::nullopt;
}

}  // namespace

std::vector<Violation> CheckTree(const fs::path& root) {
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Violation> out;
  std::vector<fs::path> files;
  for (const auto& row : kTable) {
    const fs::path dir = root / row.prefix;
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      const auto ext = e.path().extension();
      if (e.is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(e.path());
    }
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  for (const auto& file : files) {
    const std::string from = Generic(fs::relative(file, root));
    std::ifstream in(file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      std::smatch m;
      if (!std::regex_search(text, m, include)) continue;
      const bool angled = m[1] == "<";
      std::string target = m[2];
      // A quoted include names a file from the root, or beside the includer.
      if (!angled && !fs::exists(root / target) && fs::exists(file.parent_path() / target))
        target = Generic(fs::relative(file.parent_path() / target, root));
      if (auto why = Check(from, target, angled)) out.push_back({from, line, m[2], *why});
    }
  }
  return out;
}

std::string Describe(const Violation& v) {
  return v.file + ":" + std::to_string(v.line) + ": includes " + v.include + " (" + v.why + ")";
}

}  // namespace vmx::layers
