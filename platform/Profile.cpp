#include "platform/Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/Folders.h"
#include "platform/Text.h"

namespace {
bool ReadLines(const std::string& path, std::vector<std::string>& lines);
}  // namespace

namespace vmx {

std::string SettingsFilePath() {
  if (const char* ini = std::getenv("VELMORAX_INI"); ini && *ini) return ini;
  std::string dir = UserConfigDirectory();
  return dir.empty() ? dir : AppendPath(dir, "velmorax.ini");
}

int SettingsReadError(const std::string& path) {
  std::vector<std::string> lines;
  if (path.empty() || ReadLines(path, lines) || errno == ENOENT || errno == ENOTDIR) return 0;
  return errno;
}

}  // namespace vmx

namespace {

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// "[name]" gives name; anything else gives nothing.
bool SectionName(std::string_view line, std::string_view& name) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return false;
  const auto close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = Trim(line.substr(1, close - 1));
  return true;
}

bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
  const auto t = Trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '#') return false;
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return true;
}

// False with errno when the file cannot be read whole: ENOENT when it is
// missing, EFBIG when it is over kMaxProfileBytes (read no further, so
// /dev/zero or a huge file costs nothing).
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  // Never waits on a FIFO, never becomes a controlling terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text;
  char buffer[16384];
  int err = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    if (n == 0) break;
    if (text.size() + static_cast<std::size_t>(n) > vmx::kMaxProfileBytes) {
      err = EFBIG;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (err) {
    errno = err;
    return false;
  }
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
  }
  return true;
}

// Line index range [begin, end) of the first section with this name, begin
// being the header; end == begin when there is none.
std::pair<std::size_t, std::size_t> FindSection(const std::vector<std::string>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view name;
    if (!SectionName(lines[i], name) || !vmx::SameIgnoringAsciiCase(name, section)) continue;
    std::size_t end = i + 1;
    std::string_view next;
    while (end < lines.size() && !SectionName(lines[end], next)) ++end;
    return {i, end};
  }
  return {0, 0};
}

bool MakeParents(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string dir = path.substr(0, slash);
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// The file a write must replace: a settings file kept as a symbolic link (as
// dotfile managers do) is updated where it points, not replaced by a copy.
std::string WriteTarget(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string target = real;
  std::free(real);
  return target;
}

bool ReplaceFile(const std::string& path, const std::string& text) {
  if (!MakeParents(path)) return false;
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  struct stat st {};
  ::fchmod(fd, ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
  bool ok = true;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    const int cause = errno;  // the caller reports why, not the clean-up's outcome
    ::unlink(temp.c_str());
    errno = cause;
  }
  return ok;
}

// The value of key in section as the file holds it (blanks around it removed).
bool FindValue(const char* section, const char* key, const char* file, std::string& value) {
  std::vector<std::string> lines;
  if (!section || !key || !file || !ReadLines(file, lines)) return false;
  const auto [begin, end] = FindSection(lines, section);
  for (std::size_t i = begin + 1; i < end; ++i) {
    std::string_view k, v;
    if (!KeyValue(lines[i], k, v) || !vmx::SameIgnoringAsciiCase(k, key)) continue;
    value = v;
    return true;
  }
  return false;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ostringstream text;
  for (const auto& line : lines) text << line << '\n';
  return ReplaceFile(path, text.str());
}

bool NeedsQuotes(std::string_view v) {
  const auto edge = [](char c) { return c == ' ' || c == '\t' || c == '"'; };
  return !v.empty() && (edge(v.front()) || edge(v.back()));
}

}  // namespace

int GetPrivateProfileInt(const char* section, const char* key, int def, const char* file) {
  std::string text;
  if (!FindValue(section, key, file, text)) return def;
  std::string_view v = text;
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  int value = 0;
  const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  if (ec != std::errc() || ptr != v.data() + v.size() || v.empty()) return def;
  return value;
}

std::string GetPrivateProfileString(const char* section, const char* key, const char* def, const char* file) {
  std::string value;
  if (!FindValue(section, key, file, value)) return def ? def : "";
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
  if (!section || !key || !file) return FALSE;
  if (!*file) {  // no settings file (no user folder): nothing is written anywhere else
    errno = ENOENT;
    return FALSE;
  }
  const auto breaks = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
  if (breaks(section) || breaks(key) || (value && breaks(value))) {
    errno = EINVAL;
    return FALSE;
  }
  const std::string path = WriteTarget(file);
  std::vector<std::string> lines;
  // A missing file starts empty; one that cannot be read is never written
  // over with only the keys written now.
  if (!ReadLines(path, lines) && errno != ENOENT && errno != ENOTDIR) return FALSE;
  auto [begin, end] = FindSection(lines, section);
  if (!value) {
    for (std::size_t i = begin + 1; i < end; ++i) {
      std::string_view k, v;
      if (!KeyValue(lines[i], k, v) || !vmx::SameIgnoringAsciiCase(k, key)) continue;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      return WriteLines(path, lines) ? TRUE : FALSE;
    }
    return TRUE;  // nothing to remove: the file stays as it is
  }
  const std::string entry = std::string(key) + "=" + (NeedsQuotes(value) ? "\"" + std::string(value) + "\"" : value);

  if (begin == end) {
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  } else {
    bool replaced = false;
    for (std::size_t i = begin + 1; i < end && !replaced; ++i) {
      std::string_view k, v;
      if (KeyValue(lines[i], k, v) && vmx::SameIgnoringAsciiCase(k, key)) {
        lines[i] = entry;
        replaced = true;
      }
    }
    if (!replaced) {
      std::size_t at = end;
      while (at > begin + 1 && Trim(lines[at - 1]).empty()) --at;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    }
  }
  return WriteLines(path, lines) ? TRUE : FALSE;
}
