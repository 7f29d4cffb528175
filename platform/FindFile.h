// Directory enumeration by pattern with the old file system's attribute masks.
//
// Attributes are those the old file system would have given the entry:
// directory = a directory; hidden = the name begins with '.'; read-only = not
// writable by us (or no write bit at all, so root sees it too); system and
// archive are never set. Only regular files and directories exist here: FIFOs,
// sockets, devices and dangling links are never delivered, and "." and ".."
// neither. A symbolic link is delivered as what it points at, marked as a link.
//
// Patterns apply to the whole name: '*' any run of characters, '?' one
// character. Two forms keep their old meaning: "*.*" is every name, and a
// pattern ending in '.' matches names without a dot ("*." = names without an
// extension). The order is the file system's own, unsorted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Types.h"

struct stat;

namespace vmx {

inline constexpr unsigned kFindNormal = 0x00;
inline constexpr unsigned kFindReadOnly = 0x01;
inline constexpr unsigned kFindHidden = 0x02;
inline constexpr unsigned kFindSystem = 0x04;
inline constexpr unsigned kFindDirectory = 0x10;
inline constexpr unsigned kFindArchive = 0x20;

// Options of FindFirst.
inline constexpr unsigned kFindIgnoreCase = 0x01;  // a-z and A-Z count as the same letter
inline constexpr unsigned kFindLiteral = 0x02;     // the pattern is a plain name: no wildcards

struct FindState;

// One search and its last entry.
struct FindRecord {
  FindRecord();
  ~FindRecord();
  FindRecord(FindRecord&&) noexcept;
  FindRecord& operator=(FindRecord&&) noexcept;

  BYTE attrib = 0;
  WORD wrTime = 0;  // last write, local time, packed: hours << 11 | minutes << 5 | seconds / 2
  WORD wrDate = 0;  // (year - 1980) << 9 | month << 5 | day; clamped to 1980-2107
  std::uint64_t size = 0;
  std::string name;      // as on disk
  bool symlink = false;  // the entry is a symbolic link; attrib and size describe its target

  std::unique_ptr<FindState> state;
};

// Starts a search for "directory/pattern" (no '/': the current directory).
// An entry is delivered when its name matches and its hidden, system and
// directory bits are all in attrib; ordinary files, read-only or not, always.
// 0 when an entry was delivered into record; otherwise an errno value: ENOENT
// when nothing matches, or why the directory could not be read.
int FindFirst(const std::string& pathPattern, unsigned attrib, FindRecord& record, unsigned options = 0);
// The next entry of the search; ENOENT when none is left. The search is
// closed when it ends.
int FindNext(FindRecord& record);
void FindClose(FindRecord& record);

// The name rule of FindFirst, for one name.
bool MatchFileName(std::string_view pattern, std::string_view name, unsigned options = 0);

// The attributes rule above (kFind* bits) for the entry name of the folder
// dirFd (AT_FDCWD: name is a path), whose stat is st.
BYTE FileAttributes(int dirFd, const char* name, const struct stat& st);

}  // namespace vmx
