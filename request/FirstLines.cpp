#include "request/FirstLines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace vmx {

namespace {

// The trie of the names with its failure links, numbered breadth first so
// that the children of a node are consecutive nodes: a node's edges are the
// bytes of its children, found by a short scan, and the whole automaton
// takes a few bytes per node. The root's edges are a plain table, as most
// bytes of a text leave the root at once.
class Automaton {
 public:
  explicit Automaton(std::span<const std::string_view> names) : ends_(names.size(), 0) {
    Build(names);
    Link();
  }

  std::uint32_t End(std::size_t name) const { return ends_[name]; }
  std::size_t Nodes() const { return byte_.size(); }

  // The state after byte c from state s.
  std::uint32_t Step(std::uint32_t s, unsigned char c) const {
    for (;;) {
      if (const std::uint32_t w = Child(s, c)) return w;
      if (s == 0) return 0;
      s = fail_[s];
    }
  }

  // Calls found(node) once for every node that ends a name, still unreported,
  // and is s or a suffix of s; each is then marked reported. Chains of nodes
  // already reported are shortened as they are walked, so a text keeps
  // paying only for names it has not found yet.
  template <typename F>
  void Report(std::uint32_t s, F&& found) {
    for (std::uint32_t v = Live(s); v != 0; v = Live(link_[v])) {
      live_[v] = false;
      found(v);
    }
  }

 private:
  std::uint32_t Child(std::uint32_t s, unsigned char c) const {
    if (s == 0) return root_[c];
    for (std::uint32_t w = firstChild_[s], end = firstChild_[s + 1]; w < end; ++w)
      if (byte_[w] == c) return w;
    return 0;
  }

  // Breadth first over the sorted names: a node is the run of names that
  // share its prefix, and its children split that run by the next byte.
  void Build(std::span<const std::string_view> names) {
    std::vector<std::uint32_t> order(names.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return names[a] < names[b]; });
    struct Run {
      std::size_t lo, hi, depth;
    };
    std::vector<Run> runs{{0, order.size(), 0}};
    byte_.push_back(0);
    parent_.push_back(0);
    for (std::uint32_t node = 0; node < runs.size(); ++node) {
      auto [lo, hi, depth] = runs[node];
      firstChild_.push_back(static_cast<std::uint32_t>(runs.size()));
      for (; lo < hi && names[order[lo]].size() == depth; ++lo) ends_[order[lo]] = node;  // these sort first
      while (lo < hi) {
        const char c = names[order[lo]][depth];
        std::size_t next = lo + 1;
        while (next < hi && names[order[next]][depth] == c) ++next;
        const auto child = static_cast<std::uint32_t>(runs.size());
        runs.push_back({lo, next, depth + 1});
        byte_.push_back(static_cast<unsigned char>(c));
        parent_.push_back(node);
        if (node == 0) root_[static_cast<unsigned char>(c)] = child;
        lo = next;
      }
    }
    firstChild_.push_back(static_cast<std::uint32_t>(runs.size()));
    live_.assign(runs.size(), false);
    for (const std::uint32_t e : ends_) live_[e] = e != 0;  // the empty name is the caller's
  }

  // Failure and output links; breadth-first numbers put parents first.
  void Link() {
    fail_.assign(byte_.size(), 0);
    link_.assign(byte_.size(), 0);
    for (std::uint32_t v = 1; v < byte_.size(); ++v) {
      const std::uint32_t p = parent_[v];
      if (p == 0) continue;  // the root's children fail to the root
      for (std::uint32_t f = fail_[p];; f = fail_[f]) {
        if (const std::uint32_t w = Child(f, byte_[v])) {
          fail_[v] = w;
          break;
        }
        if (f == 0) break;
      }
      link_[v] = live_[fail_[v]] ? fail_[v] : link_[fail_[v]];
    }
    parent_.clear();
    parent_.shrink_to_fit();
  }

  // s itself when it ends an unreported name, else the nearest such suffix.
  std::uint32_t Live(std::uint32_t s) {
    std::uint32_t r = s;
    while (r != 0 && !live_[r]) r = link_[r];
    while (s != 0 && !live_[s] && link_[s] != r) s = std::exchange(link_[s], r);
    return r;
  }

  std::array<std::uint32_t, 256> root_{};
  std::vector<std::uint32_t> firstChild_;  // node n's children are firstChild_[n] up to firstChild_[n + 1]
  std::vector<unsigned char> byte_;        // the byte of the edge into each node
  std::vector<std::uint32_t> parent_;      // while linking
  std::vector<std::uint32_t> fail_;
  std::vector<std::uint32_t> link_;        // the next suffix that may end a name (0: none)
  std::vector<bool> live_;                 // ends a name not reported yet
  std::vector<std::uint32_t> ends_;
};

}  // namespace

std::vector<std::size_t> FirstLinesContaining(std::span<const std::string_view> names,
                                              std::span<const std::string_view> lines) {
  const std::size_t none = lines.size();
  Automaton automaton(names);
  std::vector<std::size_t> firstAt(automaton.Nodes(), none);
  firstAt[0] = lines.empty() ? none : 0;  // the empty name
  // Names that repeat end at one node and count once.
  std::vector<bool> counted(automaton.Nodes(), false);
  std::size_t unfound = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::uint32_t e = automaton.End(i);
    if (e != 0 && !counted[e]) {
      counted[e] = true;
      ++unfound;
    }
  }
  for (std::size_t line = 0; line < lines.size() && unfound > 0; ++line) {
    std::uint32_t s = 0;  // no name spans lines
    for (const char c : lines[line]) {
      s = automaton.Step(s, static_cast<unsigned char>(c));
      if (s != 0)
        automaton.Report(s, [&](std::uint32_t v) {
          firstAt[v] = line;
          --unfound;
        });
    }
  }
  std::vector<std::size_t> result(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) result[i] = firstAt[automaton.End(i)];
  return result;
}

}  // namespace vmx
