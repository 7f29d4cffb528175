#include "platform/FindFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/Text.h"

namespace vmx {

struct FindState {
  FindState(DIR* d, std::string p, unsigned a, unsigned o) : dir(d), pattern(std::move(p)), attrib(a), options(o) {}
  ~FindState() { ::closedir(dir); }
  FindState(const FindState&) = delete;
  FindState& operator=(const FindState&) = delete;

  DIR* dir;
  std::string pattern;
  unsigned attrib;
  unsigned options;
};

FindRecord::FindRecord() = default;
FindRecord::~FindRecord() = default;
FindRecord::FindRecord(FindRecord&&) noexcept = default;
FindRecord& FindRecord::operator=(FindRecord&&) noexcept = default;

namespace {

bool SameBytes(std::string_view a, std::string_view b, bool ignoreCase) {
  return ignoreCase ? SameIgnoringAsciiCase(a, b) : a == b;
}

// '*' and '?' over characters. The last star is retried one character further
// on a mismatch, which is enough for '*' and keeps the work at pattern x name.
bool Wildcard(std::string_view pat, std::string_view name, bool ignoreCase) {
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pat.size() && pat[p] == '*') {
      starP = ++p;
      starN = n;
      continue;
    }
    const std::size_t ln = Utf8CharLength(name, n);
    if (p < pat.size()) {
      if (pat[p] == '?') {
        ++p;
        n += ln;
        continue;
      }
      const std::size_t lp = Utf8CharLength(pat, p);
      if (SameBytes(pat.substr(p, lp), name.substr(n, ln), ignoreCase)) {
        p += lp;
        n += ln;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    p = starP;
    starN += Utf8CharLength(name, starN);
    n = starN;
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

WORD DosTime(const std::tm& t) {
  return static_cast<WORD>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

WORD DosDate(const std::tm& t) {
  int year = t.tm_year + 1900;
  if (year < 1980) return static_cast<WORD>((1 << 5) | 1);
  if (year > 2107) return static_cast<WORD>((127 << 9) | (12 << 5) | 31);
  return static_cast<WORD>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

}  // namespace

bool MatchFileName(std::string_view pattern, std::string_view name, unsigned options) {
  const bool ignoreCase = options & kFindIgnoreCase;
  if (options & kFindLiteral) return SameBytes(pattern, name, ignoreCase);
  if (pattern == "*.*") return true;
  if (!pattern.empty() && pattern.back() == '.' && pattern.find_first_not_of('.') != std::string_view::npos) {
    if (name.find('.') != std::string_view::npos) return false;
    pattern.remove_suffix(1);
  }
  return Wildcard(pattern, name, ignoreCase);
}

void FindClose(FindRecord& record) { record.state.reset(); }

BYTE FileAttributes(int dirFd, const char* name, const struct stat& st) {
  BYTE a = 0;
  if (S_ISDIR(st.st_mode)) a |= kFindDirectory;
  const char* slash = std::strrchr(name, '/');
  const std::string_view base = slash ? slash + 1 : name;
  if (!base.empty() && base[0] == '.' && base != "." && base != "..") a |= kFindHidden;
  // No write bit at all counts for root too, whom access() always lets write;
  // an entry gone meanwhile is not called read-only.
  if ((st.st_mode & 0222) == 0 || (::faccessat(dirFd, name, W_OK, 0) != 0 && errno != ENOENT)) a |= kFindReadOnly;
  return a;
}

int FindFirst(const std::string& pathPattern, unsigned attrib, FindRecord& record, unsigned options) {
  FindClose(record);
  const auto slash = pathPattern.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : pathPattern.substr(0, slash);
  std::string pattern = slash == std::string::npos ? pathPattern : pathPattern.substr(slash + 1);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return errno != 0 ? errno : ENOENT;
  record.state = std::make_unique<FindState>(d, std::move(pattern), attrib, options);
  return FindNext(record);
}

int FindNext(FindRecord& record) {
  if (!record.state) return ENOENT;
  FindState& s = *record.state;
  const int fd = ::dirfd(s.dir);
  while (const dirent* e = ::readdir(s.dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!MatchFileName(s.pattern, name, s.options)) continue;
    struct stat st;
    if (::fstatat(fd, e->d_name, &st, 0) != 0) continue;  // dangling link, or gone meanwhile
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    const BYTE a = FileAttributes(fd, e->d_name, st);
    if ((a & (kFindHidden | kFindSystem | kFindDirectory)) & ~s.attrib) continue;
    bool link = e->d_type == DT_LNK;
    if (e->d_type == DT_UNKNOWN) {
      struct stat lst;
      link = ::fstatat(fd, e->d_name, &lst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(lst.st_mode);
    }
    std::tm t{};
    ::localtime_r(&st.st_mtime, &t);
    record.attrib = a;
    record.wrTime = DosTime(t);
    record.wrDate = DosDate(t);
    record.size = static_cast<std::uint64_t>(st.st_size);
    record.name.assign(name);
    record.symlink = link;
    return 0;
  }
  FindClose(record);
  return ENOENT;
}

}  // namespace vmx
