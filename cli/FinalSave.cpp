/*
 * Checks a target name before a dump is received, then puts the finished recording under that
 * name. CheckTarget runs first and hands back the directory in which CreateReceiveFile makes the
 * receive file. SaveRecording later renames that file, or a copy of it when its name is no longer
 * ours, onto the target. Each failure is printed through Io where it is found, so callers act on
 * the result alone.
 */
#include "cli/FinalSave.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>

#include "status/AppCatalogue.h"
#include "status/StatusCatalogue.h"
#include "status/StatusFile.h"
#include "cli/CliCatalogue.h"
#include "cli/FileCause.h"
#include "files/FilesCatalogue.h"

namespace vmx::cli {

using vmx::SyncDirectory;

namespace {

// Maps errno to a file-error cause and that to its row; unlike FileCause it does not look at the
// path again.
std::string FileErrorText(int err, const Io& io) {
  return RowText(file_error_msg::ForCause(CFileException::CauseFromErrno(err)), io.language);
}

// "コピー先：" and the cause, as the copy reports a target it cannot open.
void PrintTargetError(int err, const Io& io) {
  std::string label = RowText(tempfile_msg::kCopyTargetLabel, io.language);
  // The Japanese label ends in a full-width colon, which brings its own gap; the English one needs
  // a blank.
  if (io.language == Language::English) label += " ";
  io.Error(label + FileErrorText(err, io));
}

// A target that cannot be written, named with the true cause.
void PrintTargetError(const std::string& target, int err, const Io& io) {
  io.Error(target + ": " + FileCause(target, err, io.language));
}

std::string RenameErrorText(int err, const Io& io) {
  return std::string(RowText(app_msg::kTempRenameError, io.language)) + ": " + FileErrorText(err, io);
}

}  // namespace

// A name that is already gone counts as removed.
bool RemoveQuietly(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

bool CheckTarget(const std::string& target, bool force, const Io& io, std::string& dir) {
  if (target.empty()) {
    PrintTargetError(EINVAL, io);
    return false;
  }
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    io.Error(cli_msg::kTargetIsDirectory, {target});
    return false;
  }
  // lstat does not follow links, so a symbolic link that points nowhere still counts as an
  // existing target. The stat above does follow them, so a link to a directory is refused as a
  // directory, even with force.
  if (!force && ::lstat(target.c_str(), &st) == 0) {
    io.Error(cli_msg::kTargetExists, {target});
    return false;
  }
  const std::filesystem::path path(target);
  dir = path.parent_path().string();
  if (dir.empty()) dir = ".";
  if (::stat(dir.c_str(), &st) != 0) {
    PrintTargetError(target, errno, io);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    PrintTargetError(target, ENOTDIR, io);
    return false;
  }
  // Known now, not after the whole dump has arrived.
  const long nameMax = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 when there is no limit or it can't be told, and the name check is then
  // skipped. With a limit of 255, a name of 256 bytes is refused; bytes count here, not
  // characters. PATH_MAX includes the closing null, hence >=.
  if ((nameMax > 0 && path.filename().string().size() > static_cast<std::size_t>(nameMax)) ||
      target.size() >= PATH_MAX) {
    PrintTargetError(target, ENAMETOOLONG, io);
    return false;
  }
  // Making and renaming an entry needs write and search permission on the directory, not on the
  // target itself.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    PrintTargetError(target, errno, io);
    return false;
  }
  return true;
}

bool CreateReceiveFile(const std::string& dir, CRecording& recording, const Io& io) {
  if (recording.Create(dir)) return true;
  io.Error(recording.m_status);
  return false;
}

SaveOutcome SaveRecording(CRecording& recording, const std::string& target, bool force,
                          const std::function<bool()>& abandon, const Io& io) {
  std::string dir = std::filesystem::path(target).parent_path().string();
  if (dir.empty()) dir = ".";
  auto giveUp = [&](const std::string& part) {
    if (!part.empty()) RemoveQuietly(part);
    recording.Discard();
    io.Error(cli_msg::kAbandoned);
    return SaveOutcome::Abandoned;
  };
  auto fail = [&](const std::string& part) {
    if (!part.empty()) RemoveQuietly(part);
    return SaveOutcome::Failed;
  };
  // Turns the errno of a rename (0 for success) into the outcome. EEXIST gets the same message as
  // in CheckTarget, for a target that is there at the rename without force.
  auto placed = [&](int err, const std::string& part) {
    if (err == EEXIST) io.Error(cli_msg::kTargetExists, {target});
    else if (err) io.Error(RenameErrorText(err, io));
    if (err) return fail(part);
    // The rename has already happened here, so a failed sync can't be reported as Failed: the
    // target is in place, but a crash might still lose its directory entry.
    if (int synced = SyncDirectory(dir)) {
      io.Error(RenameErrorText(synced, io));
      return SaveOutcome::TempLeft;
    }
    return SaveOutcome::Saved;
  };
  if (abandon()) return giveUp({});

  const CRecording::Name name = recording.CheckName();
  // The usual way: one rename and no copy. If it fails, the receive file is not discarded, so the
  // dump is kept.
  if (name == CRecording::Name::Ours) return placed(recording.RenameTo(target, force), {});

  // Someone deleted or replaced the receive file: what we hold is the dump,
  // whatever stands under its name now (which is left alone).
  io.Error(name == CRecording::Name::Vanished ? cli_msg::kRecordingVanished : cli_msg::kRecordingReplaced,
           {recording.Path()});
  CRecording part;
  if (!part.Create(dir)) {
    // The target's folder went with the receive file: named, not a bare "not found".
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) PrintTargetError(target, errno, io);
    else if (!S_ISDIR(st.st_mode)) PrintTargetError(target, ENOTDIR, io);
    else io.Error(part.m_status);
    return SaveOutcome::Failed;
  }
  CStatusFile copier;
  try {
    // Reads from the handle still held, not from recording.Path(), which may now name nothing or a
    // different file.
    if (!copier.CopyFile(part.Path(), recording.File())) {
      io.Error(copier.m_status);
      part.Discard();
      return SaveOutcome::Failed;
    }
  } catch (const CFileException& e) {
    // The last step of the copy (date and attributes) passes exceptions on; the
    // windows show row 14 then.
    io.Error(std::string(RowText(app_msg::kTempRenameError, io.language)) + ": " +
             RowText(file_error_msg::ForCause(e.m_cause), io.language));
    part.Discard();
    return SaveOutcome::Failed;
  }
  // Asked again because the copy may have taken long; this is the last point at which the target
  // is still untouched.
  if (abandon()) {
    part.Discard();
    return giveUp({});
  }
  const int err = part.RenameTo(target, force);
  if (err) part.Discard();
  return placed(err, {});
}

}  // namespace vmx::cli
