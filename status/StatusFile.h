// The program's own file class: a file with a status and the buffers of the
// temporary-name and copy operations (defined with the files module).
#pragma once

#include <string>

#include "status/StatusRecord.h"
#include "framework/core/File.h"

class CStatusFile : public CFile {
 public:
  CStatusFile() = default;
  ~CStatusFile() override = default;

  // A name that did not exist when it was made, in dir (null: the current
  // directory), from prefix (null: "tp") and six made-up characters. Null on failure.
  const char* MakeTempName(const char* dir, const char* prefix);
  const char* GetCurrentDir();
  // Appends '/' unless b already ends in one, then name.
  static std::string& AppendPath(std::string& b, const std::string& name);
  // TRUE when target holds a complete, durable copy of source with its date and attributes.
  BOOL CopyFile(const std::string& target, const std::string& source);
  // The same from a source held open (read from its start, its position kept).
  BOOL CopyFile(const std::string& target, const CFile& source);

  StatusRecord m_status;
  // Paths are not cut to the old 260 bytes: a cut path names another file.
  std::string m_szCurDir;
  std::string m_szPath;
};
