#include "request/FirstLines.h"

#include <array>
#include <cstdint>
#include <utility>

namespace vmx {

namespace {

// The trie of the names with its failure links. Node 0 is the root; its
// edges are a plain table (most bytes of a text leave the root at once), the
// others live in one open-addressed hash table.
class Automaton {
 public:
  explicit Automaton(std::span<const std::string_view> names) {
    nodes_.push_back({});
    std::size_t bytes = 0;
    for (std::string_view n : names) bytes += n.size();
    edges_.assign(TableSize(bytes), Edge{});
    ends_.reserve(names.size());
    for (std::string_view n : names) ends_.push_back(Insert(n));
    Link();
  }

  std::uint32_t End(std::size_t name) const { return ends_[name]; }
  std::size_t Nodes() const { return nodes_.size(); }

  // The state after byte c from state s.
  std::uint32_t Step(std::uint32_t s, unsigned char c) const {
    for (;;) {
      if (const std::uint32_t w = Child(s, c)) return w;
      if (s == 0) return 0;
      s = nodes_[s].fail;
    }
  }

  // Calls found(node) once for every node that ends a name, still unreported,
  // and is s or a suffix of s; each is then marked reported. Chains of nodes
  // already reported are shortened as they are walked, so a text keeps
  // paying only for names it has not found yet.
  template <typename F>
  void Report(std::uint32_t s, F&& found) {
    for (std::uint32_t v = Live(s); v != 0; v = Live(nodes_[v].link)) {
      nodes_[v].live = false;
      found(v);
    }
  }

 private:
  struct Node {
    std::uint32_t parent = 0;
    std::uint32_t fail = 0;
    std::uint32_t link = 0;  // the next suffix that may end a name (0: none)
    std::uint32_t depth = 0;
    unsigned char byte = 0;
    bool live = false;  // ends a name not reported yet
  };
  struct Edge {
    std::uint64_t key = 0;  // (node << 8 | byte) + 1; 0 = free
    std::uint32_t child = 0;
  };

  static std::size_t TableSize(std::size_t entries) {
    std::size_t size = 16;
    while (size < entries * 2) size *= 2;
    return size;
  }
  static std::uint64_t Key(std::uint32_t s, unsigned char c) { return ((std::uint64_t{s} << 8) | c) + 1; }
  std::size_t Slot(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (edges_.size() - 1);
  }

  std::uint32_t Child(std::uint32_t s, unsigned char c) const {
    if (s == 0) return root_[c];
    const std::uint64_t key = Key(s, c);
    for (std::size_t i = Slot(key);; i = (i + 1) & (edges_.size() - 1)) {
      if (edges_[i].key == key) return edges_[i].child;
      if (edges_[i].key == 0) return 0;
    }
  }

  std::uint32_t Insert(std::string_view name) {
    std::uint32_t s = 0;
    for (const char ch : name) {
      const auto c = static_cast<unsigned char>(ch);
      std::uint32_t w = Child(s, c);
      if (w == 0) {
        w = static_cast<std::uint32_t>(nodes_.size());
        Node n;
        n.parent = s;
        n.byte = c;
        n.depth = nodes_[s].depth + 1;
        nodes_.push_back(n);
        if (s == 0) {
          root_[c] = w;
        } else {
          const std::uint64_t key = Key(s, c);
          std::size_t i = Slot(key);
          while (edges_[i].key != 0) i = (i + 1) & (edges_.size() - 1);
          edges_[i] = {key, w};
        }
      }
      s = w;
    }
    nodes_[s].live = s != 0;
    return s;
  }

  // Failure and output links, shallow nodes first.
  void Link() {
    std::vector<std::uint32_t> order(nodes_.size());
    std::vector<std::uint32_t> atDepth;
    for (const Node& n : nodes_) {
      if (n.depth >= atDepth.size()) atDepth.resize(n.depth + 1u, 0);
      ++atDepth[n.depth];
    }
    std::uint32_t start = 0;
    for (std::uint32_t& count : atDepth) start += std::exchange(count, start);
    for (std::uint32_t v = 0; v < nodes_.size(); ++v) order[atDepth[nodes_[v].depth]++] = v;
    for (const std::uint32_t v : order) {
      Node& n = nodes_[v];
      if (n.depth <= 1) continue;  // the root, and its children fail to the root
      std::uint32_t f = nodes_[n.parent].fail;
      for (;;) {
        if (const std::uint32_t w = Child(f, n.byte)) {
          n.fail = w;
          break;
        }
        if (f == 0) break;
        f = nodes_[f].fail;
      }
      const Node& fn = nodes_[n.fail];
      n.link = fn.live ? n.fail : fn.link;
    }
  }

  // s itself when it ends an unreported name, else the nearest such suffix.
  std::uint32_t Live(std::uint32_t s) {
    std::uint32_t r = s;
    while (r != 0 && !nodes_[r].live) r = nodes_[r].link;
    while (s != 0 && !nodes_[s].live && nodes_[s].link != r) s = std::exchange(nodes_[s].link, r);
    return r;
  }

  std::vector<Node> nodes_;
  std::array<std::uint32_t, 256> root_{};
  std::vector<Edge> edges_;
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
