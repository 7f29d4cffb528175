#include "request/FirstLines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace vmx {

namespace {

// Sorts the names a[0..n) share their first depth bytes of, byte by byte
// from there (most significant first, in place): names of a file's devices
// share long prefixes, which a comparison sort compares again and again.
void SortByName(std::uint32_t* a, std::size_t n, std::size_t depth, std::span<const std::string_view> names) {
  if (n <= 32) {
    const auto tail = [&](std::uint32_t i) { return names[i].substr(std::min(depth, names[i].size())); };
    for (std::size_t i = 1; i < n; ++i)
      for (std::size_t j = i; j > 0 && tail(a[j]) < tail(a[j - 1]); --j) std::swap(a[j], a[j - 1]);
    return;
  }
  // Bucket 0: the name ends here, so it sorts first; then one a byte value.
  const auto bucket = [&](std::uint32_t i) {
    return names[i].size() == depth ? 0u : 1u + static_cast<unsigned char>(names[i][depth]);
  };
  std::array<std::size_t, 258> start{};
  for (std::size_t i = 0; i < n; ++i) ++start[bucket(a[i]) + 1];
  for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
  std::array<std::size_t, 257> next;
  std::copy(start.begin(), start.end() - 1, next.begin());
  for (std::size_t b = 0; b < 257; ++b) {
    while (next[b] < start[b + 1]) {
      std::uint32_t v = a[next[b]];
      for (unsigned vb = bucket(v); vb != b; vb = bucket(v)) std::swap(v, a[next[vb]++]);
      a[next[b]++] = v;
    }
  }
  for (std::size_t b = 1; b < 257; ++b)
    if (start[b + 1] - start[b] > 1) SortByName(a + start[b], start[b + 1] - start[b], depth + 1, names);
}

// The trie of the names with its failure links, numbered breadth first so
// that the children of a node are consecutive nodes: a node's edges are the
// bytes of its children, found by a short scan, and the whole automaton
// takes a few bytes per node. The root's edges are a plain table, as most
// bytes of a text leave the root at once.
class Automaton {
 public:
  explicit Automaton(std::span<const std::string_view> names) : m_ends(names.size(), 0) {
    Build(names);
    Link();
  }

  std::uint32_t End(std::size_t name) const { return m_ends[name]; }
  // Frees all but the names' end nodes once the text is read.
  void ReleaseSearch() {
    std::vector<std::uint32_t>().swap(m_firstChild);
    std::vector<unsigned char>().swap(m_byte);
    std::vector<std::uint32_t>().swap(m_fail);
    std::vector<std::uint32_t>().swap(m_link);
    std::vector<bool>().swap(m_live);
  }
  std::size_t Nodes() const { return m_byte.size(); }

  // The state after byte c from state s.
  std::uint32_t Step(std::uint32_t s, unsigned char c) const {
    for (;;) {
      if (const std::uint32_t w = Child(s, c)) return w;
      if (s == 0) return 0;
      s = m_fail[s];
    }
  }

  // Calls found(node) once for every node that ends a name, still unreported,
  // and is s or a suffix of s; each is then marked reported. Chains of nodes
  // already reported are shortened as they are walked, so a text keeps
  // paying only for names it has not found yet.
  template <typename F>
  void Report(std::uint32_t s, F&& found) {
    for (std::uint32_t v = Live(s); v != 0; v = Live(m_link[v])) {
      m_live[v] = false;
      found(v);
    }
  }

 private:
  std::uint32_t Child(std::uint32_t s, unsigned char c) const {
    if (s == 0) return m_root[c];
    for (std::uint32_t w = m_firstChild[s], end = m_firstChild[s + 1]; w < end; ++w)
      if (m_byte[w] == c) return w;
    return 0;
  }

  // Breadth first over the sorted names: a node is the run of names that
  // share its prefix, and its children split that run by the next byte.
  void Build(std::span<const std::string_view> names) {
    std::vector<std::uint32_t> order(names.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    SortByName(order.data(), order.size(), 0, names);
    struct Run {  // a few bytes a node: there are as many nodes as name bytes
      std::uint32_t lo, hi, depth;
    };
    std::vector<Run> runs{{0, static_cast<std::uint32_t>(order.size()), 0}};
    // At most a node a byte of the names: reserved, not touched, so the
    // vectors never hold two copies of themselves while they grow.
    std::size_t bytes = 1;
    for (const std::string_view n : names) bytes += n.size();
    runs.reserve(bytes);
    m_byte.reserve(bytes);
    m_parent.reserve(bytes);
    m_firstChild.reserve(bytes + 1);
    m_byte.push_back(0);
    m_parent.push_back(0);
    for (std::uint32_t node = 0; node < runs.size(); ++node) {
      std::size_t lo = runs[node].lo;
      const std::size_t hi = runs[node].hi, depth = runs[node].depth;
      m_firstChild.push_back(static_cast<std::uint32_t>(runs.size()));
      for (; lo < hi && names[order[lo]].size() == depth; ++lo) m_ends[order[lo]] = node;  // these sort first
      while (lo < hi) {
        const char c = names[order[lo]][depth];
        std::size_t next = lo + 1;
        while (next < hi && names[order[next]][depth] == c) ++next;
        const auto child = static_cast<std::uint32_t>(runs.size());
        runs.push_back({static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(next),
                        static_cast<std::uint32_t>(depth + 1)});
        m_byte.push_back(static_cast<unsigned char>(c));
        m_parent.push_back(node);
        if (node == 0) m_root[static_cast<unsigned char>(c)] = child;
        lo = next;
      }
    }
    m_firstChild.push_back(static_cast<std::uint32_t>(runs.size()));
    m_live.assign(runs.size(), false);
    for (const std::uint32_t e : m_ends) m_live[e] = e != 0;  // the empty name is the caller's
  }

  // Failure and output links; breadth-first numbers put parents first.
  void Link() {
    m_fail.assign(m_byte.size(), 0);
    m_link.assign(m_byte.size(), 0);
    for (std::uint32_t v = 1; v < m_byte.size(); ++v) {
      const std::uint32_t p = m_parent[v];
      if (p == 0) continue;  // the root's children fail to the root
      for (std::uint32_t f = m_fail[p];; f = m_fail[f]) {
        if (const std::uint32_t w = Child(f, m_byte[v])) {
          m_fail[v] = w;
          break;
        }
        if (f == 0) break;
      }
      m_link[v] = m_live[m_fail[v]] ? m_fail[v] : m_link[m_fail[v]];
    }
    m_parent.clear();
    m_parent.shrink_to_fit();
  }

  // s itself when it ends an unreported name, else the nearest such suffix.
  std::uint32_t Live(std::uint32_t s) {
    std::uint32_t r = s;
    while (r != 0 && !m_live[r]) r = m_link[r];
    while (s != 0 && !m_live[s] && m_link[s] != r) s = std::exchange(m_link[s], r);
    return r;
  }

  std::array<std::uint32_t, 256> m_root{};
  std::vector<std::uint32_t> m_firstChild;  // node n's children are m_firstChild[n] up to m_firstChild[n + 1]
  std::vector<unsigned char> m_byte;        // the byte of the edge into each node
  std::vector<std::uint32_t> m_parent;      // while linking
  std::vector<std::uint32_t> m_fail;
  std::vector<std::uint32_t> m_link;        // the next suffix that may end a name (0: none)
  std::vector<bool> m_live;                 // ends a name not reported yet
  std::vector<std::uint32_t> m_ends;
};

}  // namespace

std::vector<std::size_t> FirstLinesContaining(std::span<const std::string_view> names, LineSource& lines,
                                              std::size_t none) {
  Automaton automaton(names);
  std::vector<std::size_t> firstAt(automaton.Nodes(), none);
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
  counted.clear();
  counted.shrink_to_fit();
  std::string_view text;
  std::size_t id;
  for (bool first = true; (first || unfound > 0) && lines.Next(text, id); first = false) {
    if (first) firstAt[0] = id;  // the empty name
    std::uint32_t s = 0;         // no name spans lines
    for (const char c : text) {
      s = automaton.Step(s, static_cast<unsigned char>(c));
      if (s != 0)
        automaton.Report(s, [&](std::uint32_t v) {
          firstAt[v] = id;
          --unfound;
        });
    }
  }
  automaton.ReleaseSearch();
  std::vector<std::size_t> result(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) result[i] = firstAt[automaton.End(i)];
  return result;
}

std::vector<std::size_t> FirstLinesContaining(std::span<const std::string_view> names,
                                              std::span<const std::string_view> lines) {
  class Indexed final : public LineSource {
   public:
    explicit Indexed(std::span<const std::string_view> lines) : m_lines(lines) {}
    bool Next(std::string_view& line, std::size_t& id) override {
      if (m_next == m_lines.size()) return false;
      id = m_next;
      line = m_lines[m_next++];
      return true;
    }

   private:
    std::span<const std::string_view> m_lines;
    std::size_t m_next = 0;
  } source(lines);
  return FirstLinesContaining(names, source, lines.size());
}

}  // namespace vmx
