#include "cli/FinalSave.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "app/status/AppCatalogue.h"
#include "app/status/StatusCatalogue.h"
#include "app/status/StatusFile.h"
#include "cli/CliCatalogue.h"
#include "files/FilesCatalogue.h"

namespace vmx::cli {

namespace {

std::string FileErrorText(int err, const Io& io) {
  return RowText(file_error_msg::ForCause(CFileException::CauseFromErrno(err)), io.language);
}

// "コピー先：" and the cause, as the copy reports a target it cannot open.
void PrintTargetError(int err, const Io& io) {
  std::string label = RowText(tempfile_msg::kCopyTargetLabel, io.language);
  if (io.language == Language::English) label += " ";
  io.Error(label + FileErrorText(err, io));
}

// A name from MakeTempName, created exclusively: a file that appeared under it
// meanwhile is never opened, let alone truncated.
bool CreateExclusively(const std::string& dir, mode_t mode, std::string& path, const Io& io) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    CStatusFile namer;
    const char* name = namer.MakeTempName(dir.c_str(), "bk");
    if (!name) {
      io.Error(namer.m_status);
      return false;
    }
    const int fd = ::open(name, O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      ::close(fd);
      path = name;
      return true;
    }
    if (errno != EEXIST) {
      PrintTargetError(errno, io);
      return false;
    }
  }
  io.Error(tempfile_msg::kNoUniqueName);
  return false;
}

// Renames from onto to; without replace, an existing to is left alone (EEXIST).
int RenameInto(const std::string& from, const std::string& to, bool replace) {
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link refuses an existing name too.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

int SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return err;
}

void PrintLeft(const std::string& receiveFile, const Io& io) { io.Error(cli_msg::kTempLeft, {receiveFile}); }

}  // namespace

bool RemoveQuietly(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

bool CheckTarget(const std::string& target, bool force, const Io& io, std::string& dir) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    io.Error(cli_msg::kTargetIsDirectory, {target});
    return false;
  }
  if (!force && ::lstat(target.c_str(), &st) == 0) {
    io.Error(cli_msg::kTargetExists, {target});
    return false;
  }
  dir = std::filesystem::path(target).parent_path().string();
  if (dir.empty()) dir = ".";
  if (::stat(dir.c_str(), &st) != 0) {
    PrintTargetError(errno, io);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    PrintTargetError(ENOTDIR, io);
    return false;
  }
  return true;
}

bool CreateReceiveFile(const std::string& dir, std::string& path, const Io& io) {
  // Private until it is saved under the user's name.
  return CreateExclusively(dir, 0600, path, io);
}

SaveOutcome SaveRecording(const std::string& receiveFile, const std::string& target, bool force,
                          const std::function<bool()>& abandon, const Io& io) {
  std::string dir = std::filesystem::path(target).parent_path().string();
  if (dir.empty()) dir = ".";
  auto giveUp = [&](const std::string& part) {
    if (!part.empty()) RemoveQuietly(part);
    RemoveQuietly(receiveFile);
    io.Error(cli_msg::kAbandoned);
    return SaveOutcome::Abandoned;
  };
  auto fail = [&](const std::string& part) {
    if (!part.empty()) RemoveQuietly(part);
    PrintLeft(receiveFile, io);
    return SaveOutcome::Failed;
  };
  if (abandon()) return giveUp({});

  std::string part;
  if (!CreateExclusively(dir, 0666, part, io)) return fail({});

  CStatusFile copier;
  try {
    if (!copier.CopyFile(part, receiveFile)) {
      io.Error(copier.m_status);
      return fail(part);
    }
  } catch (const CFileException& e) {
    // The last step of the copy (date and attributes) passes exceptions on; the
    // windows show row 14 then.
    io.Error(std::string(RowText(app_msg::kTempRenameError, io.language)) + ": " +
             RowText(file_error_msg::ForCause(e.m_cause), io.language));
    return fail(part);
  }
  if (abandon()) return giveUp(part);

  if (int err = RenameInto(part, target, force)) {
    if (err == EEXIST) io.Error(cli_msg::kTargetExists, {target});
    else io.Error(std::string(RowText(app_msg::kTempRenameError, io.language)) + ": " + FileErrorText(err, io));
    return fail(part);
  }
  if (int err = SyncDirectory(dir)) {
    io.Error(std::string(RowText(app_msg::kTempRenameError, io.language)) + ": " + FileErrorText(err, io));
    PrintLeft(receiveFile, io);
    return SaveOutcome::TempLeft;
  }
  if (::unlink(receiveFile.c_str()) != 0) {
    io.Error(std::string(RowText(app_msg::kTempCloseError, io.language)) + ": " + FileErrorText(errno, io));
    PrintLeft(receiveFile, io);
    return SaveOutcome::TempLeft;
  }
  return SaveOutcome::Saved;
}

}  // namespace vmx::cli
