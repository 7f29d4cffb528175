/*
 * Judges includes and links by looking up the paths of both ends in one table of prefixes and
 * comparing rank, window flag and group. CheckTree takes its pairs from the lines of the .cpp and
 * .h files; CheckLinks takes them from CMake calls, turning each target into the folder that made
 * it before asking the same Check. Lookups need paths relative to the root with forward slashes. A
 * path that matches no row raises no layer breach, so a new folder is judged only once it has a
 * row.
 */
#include "tests/layers/support/IncludeRules.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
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

// The first matching row wins, which is why the order of kTable matters: with "midi/" above
// "midi/win/", midi/win/PortDialog.h would count as a core file.
std::optional<Unit> UnitOf(const std::string& path) {
  for (const auto& row : kTable)
    if (StartsWith(path, row.prefix)) return row.unit;
  return std::nullopt;
}

// Works on the text alone: it folds "a/../b" to "b" and gives forward slashes on every platform,
// as the prefixes expect.
std::string Generic(const fs::path& p) { return p.lexically_normal().generic_string(); }

// Returns the first reason that applies, or nothing when the include is allowed. The rank test
// comes first, so a core file that includes a higher window target is told that it reaches up.
std::optional<std::string> Check(const std::string& from, const std::string& target, bool angled) {
  if (angled) {
    // Matches a Q and letters up to a slash or the end, so both QWidget and QtCore/QString count,
    // while vector does not.
    const bool qt = std::regex_search(target, std::regex("^Q[A-Za-z]*(/|$)"));
    if (!qt) return std::nullopt;
    for (const char* f : kQtFolders)
      if (StartsWith(from, f)) return std::nullopt;
    return "Qt outside framework/win and res/";
  }
  // Must come before the lookup: tests/ has no row, so the next test would let it through.
  if (StartsWith(target, "tests/")) return "production code includes a test file";
  const auto a = UnitOf(from), b = UnitOf(target);
  if (!a || !b) return std::nullopt;
  // Equal ranks pass, so request may include midi (both 4), but midi may not include app (6 over
  // 4).
  if (b->rank > a->rank) return std::string("reaches up to the ") + b->group + " layer";
  if (b->window && !a->window) return "a core includes a window target";
  // The groups are compared as strings because comparing the pointers would compare addresses.
  // app/win and app share a group, so they may include each other as far as the window rule
  // allows.
  if (a->rank == b->rank && a->rank == 6 && std::string(a->group) != b->group)
    return "one front end includes the other";
  return std::nullopt;
}

}  // namespace

std::vector<Violation> CheckTree(const fs::path& root) {
  // Judges each line by itself, so an include inside an inactive #if counts too.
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
  // The walk is recursive and the rows overlap: midi/win/ is visited for its own row and again for
  // midi/. Sorting puts the duplicates side by side for unique and fixes the order of the reports.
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
      // A path found from the root wins over one beside the includer. "win/Dialog.h" in
      // request/Core.cpp, if it exists only there, is judged as request/win/Dialog.h but reported
      // as written.
      std::string target = m[2];
      // A quoted include names a file from the root, or beside the includer.
      if (!angled && !fs::exists(root / target) && fs::exists(file.parent_path() / target))
        target = Generic(fs::relative(file.parent_path() / target, root));
      if (auto why = Check(from, target, angled)) out.push_back({from, line, m[2], *why});
    }
  }
  return out;
}

namespace {

// The build's own calls that link a target: what each names, by file and line.
struct LinkCall {
  std::string kind;  // vmx_subsystem, vmx_library, add_executable, target_link_libraries
  std::vector<std::string> words;
  int line = 0;
};

// Cuts comments off but keeps every newline, so line numbers counted in the joined text match the
// file. Joining also lets one call span several lines.
std::vector<LinkCall> ReadLinkCalls(const fs::path& file) {
  std::ifstream in(file);
  std::string text, line;
  while (std::getline(in, line)) text += line.substr(0, line.find('#')) + "\n";
  static const std::regex call(R"(\b(vmx_subsystem|vmx_library|add_executable|target_link_libraries)\s*\(([^)]*)\))");
  std::vector<LinkCall> calls;
  for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
    // One more than the newlines before the call's first letter.
    LinkCall c{(*it)[1], {}, 1 + static_cast<int>(std::count(text.begin(), text.begin() + it->position(), '\n'))};
    std::istringstream words((*it)[2].str());
    for (std::string w; words >> w;) c.words.push_back(w);
    // Calls without words are dropped, so CheckLinks can take words[0] without asking.
    if (!c.words.empty()) calls.push_back(std::move(c));
  }
  return calls;
}

// The unit of a folder's targets; framework/ holds its core's.
std::optional<Unit> FolderUnit(const std::string& folder) {
  if (auto u = UnitOf(folder)) return u;
  return UnitOf(folder + "core/");
}

}  // namespace

// Works in two passes because files are read in sorted order: app links vmx_cli before
// cli/CMakeLists.txt has said where that target is made.
std::vector<Violation> CheckLinks(const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& row : kTable) {
    const fs::path dir = root / row.prefix;
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file() && e.path().filename() == "CMakeLists.txt") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());

  // Where each target is made, then what each links.
  std::map<std::string, std::pair<std::string, Unit>> made;  // target: its folder and unit
  struct Link {
    std::string file, from, to;
    int line;
  };
  std::vector<Link> links;
  for (const auto& file : files) {
    const std::string cmake = Generic(fs::relative(file, root));
    // The slash is needed for a match: "midi" alone does not begin with the prefix "midi/".
    const std::string folder = Generic(fs::relative(file.parent_path(), root)) + "/";
    for (const LinkCall& c : ReadLinkCalls(file)) {
      const std::string& name = c.words[0];
      auto note = [&](const std::string& target, const std::string& where) {
        if (auto u = FolderUnit(where)) made[target] = {where, *u};
      };
      // Collects words from first up to a stop word or the end. Only names beginning with vmx_
      // count, which drops PUBLIC and outside libraries.
      auto linksOf = [&](const std::string& from, std::size_t first, const std::set<std::string>& stops) {
        for (std::size_t i = first; i < c.words.size() && !stops.count(c.words[i]); ++i)
          if (c.words[i].rfind("vmx_", 0) == 0) links.push_back({cmake, from, c.words[i], c.line});
      };
      // Gives the index behind the keyword, or the size when it is absent, so that linksOf then
      // collects nothing.
      auto after = [&](const char* word) {
        const auto at = std::find(c.words.begin(), c.words.end(), word);
        return at == c.words.end() ? c.words.size() : static_cast<std::size_t>(at - c.words.begin()) + 1;
      };
      // One call makes two targets with separate link lists. "app LIBS vmx_framework WIN_LIBS
      // vmx_midi vmx_cli" gives vmx_app one link and vmx_app_win two; the stop words keep the
      // lists apart in either order.
      if (c.kind == "vmx_subsystem") {
        note("vmx_" + name, folder);
        note("vmx_" + name + "_win", folder + "win/");
        linksOf("vmx_" + name, after("LIBS"), {"WIN_LIBS"});
        linksOf("vmx_" + name + "_win", after("WIN_LIBS"), {"LIBS"});
      } else if (c.kind == "vmx_library") {
        note(name, folder);
        linksOf(name, after("LIBS"), {"SOURCES"});
      } else if (c.kind == "add_executable") {
        // Only the place is noted here; an executable's links come from its target_link_libraries
        // calls.
        note(name, folder);
      } else {
        linksOf(name, 1, {});
      }
    }
  }
  std::vector<Violation> out;
  for (const Link& l : links) {
    const auto a = made.find(l.from), b = made.find(l.to);
    // A target that none of the files read has made has no folder to judge by, so its links are
    // passed over.
    if (a == made.end() || b == made.end()) continue;
    // A link is checked as an include from the one folder into the other.
    if (auto why = Check(a->second.first, b->second.first, false)) out.push_back({l.file, l.line, l.to, *why, true});
  }
  return out;
}

// LayersTest compares this text, so a change of wording here must be made there too.
std::string Describe(const Violation& v) {
  return v.file + ":" + std::to_string(v.line) + (v.link ? ": links " : ": includes ") + v.include + " (" + v.why +
         ")";
}

}  // namespace vmx::layers
