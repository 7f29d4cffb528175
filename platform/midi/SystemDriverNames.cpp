#include "platform/midi/SystemDriverNames.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/Text.h"

namespace vmx::midi {

namespace {
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

// The last n characters of s.
std::string_view Utf8Suffix(std::string_view s, std::size_t n) {
  const std::size_t total = Utf8Length(s);
  if (n >= total) return s;
  return s.substr(Utf8Prefix(s, total - n).size());
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}
}  // namespace

namespace {

// name cut to maxChars characters around "…", keeping head characters of its start.
std::string CutAt(std::string_view name, std::size_t maxChars, std::size_t head) {
  if (Utf8Length(name) <= maxChars) return std::string(name);
  if (maxChars < 3) return std::string(Utf8Prefix(name, maxChars));
  std::string out(TrimRight(Utf8Prefix(name, head)));
  out += kEllipsis;
  out += TrimLeft(Utf8Suffix(name, maxChars - 1 - head));
  return out;
}

std::size_t DefaultHead(std::size_t maxChars) { return maxChars < 3 ? 0 : (maxChars - 1) / 2; }

// Moves the cut of a group of long names that came out equal until they read
// apart (ports of one client usually differ near one end): the split nearest
// the even one that makes every member distinct from the others and from the
// rest of the list. False when no split does.
bool CutApart(const std::vector<PortLabel>& ports, const std::vector<std::size_t>& members, std::size_t maxChars,
              std::vector<std::string>& names) {
  if (maxChars < 3) return false;
  const std::size_t even = DefaultHead(maxChars);
  std::vector<std::size_t> heads;
  for (std::size_t d = 1; d <= maxChars; ++d) {
    if (d <= even) heads.push_back(even - d);
    if (even + d <= maxChars - 2) heads.push_back(even + d);
  }
  std::map<std::string, std::size_t> others;  // the names outside the group
  for (std::size_t i = 0; i < names.size(); ++i)
    if (std::find(members.begin(), members.end(), i) == members.end()) ++others[names[i]];
  for (const std::size_t head : heads) {
    std::map<std::string, std::size_t> cut;
    for (const std::size_t i : members) cut[CutAt(ports[i].name, maxChars, head)] = i;
    const bool apart = cut.size() == members.size() &&
                       std::none_of(cut.begin(), cut.end(), [&](const auto& c) { return others.count(c.first); });
    if (!apart) continue;
    for (const auto& [name, i] : cut) names[i] = name;
    return true;
  }
  return false;
}

}  // namespace

std::string ShortenName(std::string_view name, std::size_t maxChars) {
  return CutAt(name, maxChars, DefaultHead(maxChars));
}

std::vector<std::string> ShortPortNames(const std::vector<PortLabel>& ports, std::size_t maxChars) {
  std::vector<std::string> names;
  names.reserve(ports.size());
  for (const PortLabel& p : ports) names.push_back(ShortenName(p.name, maxChars));
  std::map<std::string, std::vector<std::size_t>> equal;
  for (std::size_t i = 0; i < names.size(); ++i) equal[names[i]].push_back(i);
  for (const auto& [name, members] : equal)
    if (members.size() > 1) CutApart(ports, members, maxChars, names);

  std::vector<bool> tagged(ports.size(), false);
  // Names that still read the same (two identical interfaces) get their
  // ports' tags. A tagged name can in turn meet an untagged one, so repeat
  // until nothing changes. Each round tags at least one more port, and tags
  // are unique, so this ends.
  for (bool changed = true; changed;) {
    changed = false;
    std::map<std::string, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < names.size(); ++i) groups[names[i]].push_back(i);
    for (const auto& [name, members] : groups) {
      if (members.size() < 2) continue;
      for (const std::size_t i : members) {
        if (tagged[i]) continue;
        const std::string suffix = " [" + ports[i].tag + "]";
        const std::size_t room = maxChars > Utf8Length(suffix) ? maxChars - Utf8Length(suffix) : 0;
        names[i] = ShortenName(ports[i].name, room) + suffix;
        names[i] = std::string(Utf8Prefix(names[i], maxChars));
        tagged[i] = true;
        changed = true;
      }
    }
  }
  return names;
}

bool NaturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (std::isdigit(ca) && std::isdigit(cb)) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      std::string_view na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
      while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
      continue;
    }
    if (ca != cb) return ca < cb;
    ++i;
    ++j;
  }
  if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
  return a < b;  // equal as numbers ("01" and "1"): any fixed order
}

}  // namespace vmx::midi
