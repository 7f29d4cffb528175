// The class library's file classes: CFile, CFileException, CFileStatus, CStdioFile.
// Failures throw CFileException, except an Open that is handed an exception
// object, which fills it and returns FALSE.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/Types.h"

class CFileException {
 public:
  enum Cause {
    none = 0,
    generic,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
  };

  CFileException() = default;
  CFileException(int cause, int osError, std::string fileName = {})
      : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}

  // The cause for an errno value of a failed file operation.
  static int CauseFromErrno(int err);
  [[noreturn]] static void ThrowErrno(int err, const std::string& fileName);

  int m_cause = none;
  int m_lOsError = 0;
  std::string m_strFileName;
};

// Attribute bits of a file's status, as the old file system had them.
constexpr BYTE kAttrReadOnly = 0x01;
constexpr BYTE kAttrHidden = 0x02;
constexpr BYTE kAttrSystem = 0x04;
constexpr BYTE kAttrDirectory = 0x10;
constexpr BYTE kAttrArchive = 0x20;

struct CFileStatus {
  std::time_t m_ctime = 0;
  std::time_t m_mtime = 0;
  std::time_t m_atime = 0;
  std::int64_t m_size = 0;
  BYTE m_attribute = 0;      // directory = a directory; hidden = name starts with '.';
                             // read-only = not writable by us; system and archive never set
  std::string m_strFullName;  // absolute path
};

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
    // Refuse to open through a symbolic link planted under the name.
    osNoFollow = 0x10000,
    // Open only a regular file, and never wait for a FIFO's writer or a
    // device on the way: anything else fails with badPath (accessDenied for a
    // directory, as always).
    osRegularOnly = 0x20000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile() = default;
  CFile(const std::string& path, UINT flags);  // throws on failure
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  virtual BOOL Open(const std::string& path, UINT flags, CFileException* error = nullptr);
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  virtual std::int64_t Seek(std::int64_t offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  std::int64_t SeekToEnd() { return Seek(0, end); }
  virtual std::int64_t GetPosition() const;
  virtual std::int64_t GetLength() const;
  virtual void Flush();
  // Makes what was written durable: flushed to the disk, not just the page cache.
  void Sync();
  // Takes over an open descriptor (closing the one held), as Open would have
  // left it; path is the name errors are told with.
  void Attach(int fd, const std::string& path);
  virtual void Close();
  // Closes without throwing, whatever the state.
  virtual void Abort();

  BOOL GetStatus(CFileStatus& status) const;
  const std::string& GetFilePath() const { return m_strFileName; }
  bool IsOpen() const { return m_hFile >= 0; }
  int Handle() const { return m_hFile; }

  static void Remove(const std::string& path);
  static void Rename(const std::string& from, const std::string& to);
  static BOOL GetStatus(const std::string& path, CFileStatus& status);
  // Applies modification time and the read-only attribute to the file named.
  static void SetStatus(const std::string& path, const CFileStatus& status);

 protected:
  [[noreturn]] void ThrowLastError() const;

  int m_hFile = -1;
  std::string m_strFileName;
};

// Buffered text reading, line by line.
class CStdioFile : public CFile {
 public:
  enum class Encoding { Bytes, Utf8, Cp932 };

  CStdioFile() = default;
  ~CStdioFile() override;

  BOOL Open(const std::string& path, UINT flags, CFileException* error = nullptr) override;
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  std::int64_t Seek(std::int64_t offset, UINT from) override;
  std::int64_t GetPosition() const override;
  void Flush() override;
  void Close() override;
  void Abort() override;

  // How characters are counted and what a line is turned into: Utf8 and Bytes
  // keep the bytes; Cp932 counts double-byte characters as one and decodes the
  // line to UTF-8. Positions stay byte offsets in the file.
  void SetEncoding(Encoding e) { m_encoding = e; }

  // Reads one line of at most maxChars - 1 characters, the LF included, with
  // the CR before an LF removed in text mode. False at the end of the file.
  // A read error throws.
  bool ReadString(std::string& line, UINT maxChars);

 private:
  std::FILE* m_pStream = nullptr;
  bool m_text = false;
  Encoding m_encoding = Encoding::Bytes;
};
