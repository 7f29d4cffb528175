// Finding files by name or pattern: in one directory, breadth first through
// the directories below it, or along "PATH".
//
// Names match without regard to case (the old file system's rule, and how
// bulkreq.ini is found whatever its case); every path handed out names the
// entry as it is on disk. Paths use '/', and "PATH" is split at ':'.
#pragma once

#include <string>

#include "status/StatusRecord.h"
#include "framework/core/Arrays.h"
#include "platform/FindFile.h"
#include "platform/Types.h"

class CFileSearch {
 public:
  CFileSearch();
  // Calls Start and ignores its result (m_status tells).
  CFileSearch(const char* pattern, const char* dir, WORD attrib, BOOL recurse);
  CFileSearch(const CFileSearch&) = delete;
  CFileSearch& operator=(const CFileSearch&) = delete;

  // pattern null: "*.*"; dir null or empty: the current directory. attrib is
  // the mask of vmx::FindFirst. Both texts are copied.
  // FALSE with message 2 when the current directory cannot be read; FindNext
  // and NextSubDirectory then give null and keep that message.
  BOOL Start(const char* pattern, const char* dir, WORD attrib, BOOL recurse);
  // The next match as a full path, valid until the next call; null at the end
  // (m_status a success) or on a failure recorded in m_status.
  const char* FindNext();
  // Every remaining match; null (message 4) when the list cannot grow.
  CStringArray* FindAll();
  // The next sub-directory, breadth first; null at the end or on a failure.
  // Neither entries whose name has an extension or begins with '.', nor those
  // with any attribute beside the directory bit, nor symbolic links (so a
  // link cycle cannot make the walk endless) are visited.
  const char* NextSubDirectory();
  // Every remaining sub-directory; null (message 6) when the list cannot grow.
  CStringArray* FindAllSubDirectories();
  // The first regular file that the pattern names, taken literally, in the
  // current directory and then in each directory of "PATH" in order; null
  // when there is none. Of names that differ only in case, the exact one
  // wins, then the first in byte order.
  const char* SearchPath();
  // The regular file that name, taken literally, names in dir, matched
  // without regard to case: the exact spelling, else the first in byte order;
  // empty when there is none. SearchPath's rule for one directory.
  static std::string RegularFileIn(const std::string& dir, const std::string& name);
  // Appends '/' to dir unless it is empty or already ends in '/', then name.
  static std::string& AppendPath(std::string& dir, const std::string& name);

  StatusRecord m_status;

 private:
  const char* m_pszPattern = nullptr;  // m_pattern or m_szDefaultPattern
  const char* m_pszDir = nullptr;      // m_dir or m_szCurDir
  std::string m_pattern;
  std::string m_dir;
  WORD m_nAttrib = 0;
  BOOL m_bRecurse = FALSE;
  BOOL m_startFailed = FALSE;
  CStringArray m_foundFiles;
  CStringArray m_foundDirs;
  CStringQueue m_pendingDirs;  // first in, first out
  CWordQueue m_pendingFlags;   // one word per queued directory
  std::string m_szFileDir;
  std::string m_szWork;
  std::string m_szScanDir;
  std::string m_szFoundFile;
  std::string m_szFoundDir;
  std::string m_szPathResult;
  const char* m_pszFileDir = nullptr;
  BOOL m_bFirstFile = FALSE;
  BOOL m_bFirstDir = FALSE;
  vmx::FindRecord m_fileFind;
  vmx::FindRecord m_dirFind;
  const char m_szDefaultPattern[4] = "*.*";
  std::string m_szCurDir;
};
