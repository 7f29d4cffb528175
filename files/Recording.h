// The receive file, held open from its creation to the final save. What was
// received is taken from the open descriptor, never by its name again: a
// name deleted or replaced meanwhile (a symbolic link planted in a shared
// directory) neither loses the dump nor leaks another file into the save.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "status/StatusRecord.h"
#include "framework/core/File.h"

class CRecording {
 public:
  CRecording() = default;
  CRecording(const CRecording&) = delete;
  CRecording& operator=(const CRecording&) = delete;

  // A new file with a MakeTempName name ("bk" and six characters) in dir,
  // created exclusively and private to the user. FALSE with m_status.
  BOOL Create(const std::string& dir);
  // path, created or emptied, never through a symbolic link (the panel's
  // name made at start-up). FALSE with m_status (record 18, file-error text).
  BOOL Open(const std::string& path);

  enum class Name { Ours, Vanished, Replaced };
  // Whether the path still names the file we hold.
  Name CheckName() const;
  // Bytes in the file we hold.
  std::uint64_t Size() const;
  // Removes the name when it is still ours, and closes the file; false when
  // the removal failed.
  bool Discard();
  // Moves the file we hold onto target in the same directory, durably (file
  // and directory synced), with the mode a new file gets; without replace an
  // existing target stays (EEXIST). 0 or the errno. The name must be ours.
  int RenameTo(const std::string& target, bool replace);

  const CFile& File() const { return m_file; }
  const std::string& Path() const { return m_file.GetFilePath(); }
  bool IsOpen() const { return m_file.IsOpen(); }

  StatusRecord m_status;

 private:
  BOOL Hold(int fd, const std::string& path, int err);

  CFile m_file;
  dev_t m_dev = 0;
  ino_t m_ino = 0;
};

namespace vmx {
// Renames from onto to; without replace an existing to stays (EEXIST). 0 or the errno.
int RenameNoReplace(const std::string& from, const std::string& to, bool replace);
// fsync of a directory; 0 or the errno (EINVAL: nothing to flush, taken as 0).
int SyncDirectory(const std::string& dir);
}  // namespace vmx
