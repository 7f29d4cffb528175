// A dump file read as SEND reads it, for every caller that looks into or
// sends a dump: opened once ("-": standard input) and read whole, so what is
// checked is what is sent, and a pipe or FIFO works like a file.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "status/StatusRecord.h"

namespace vmx::dump {

// At the cable's rate this takes a day to send: anything larger is a mistake.
constexpr std::uint64_t kMaxFileBytes = 256ull << 20;
// The path that stands for standard input.
constexpr const char* kStdin = "-";

struct Loaded {
  std::vector<BYTE> bytes;
  // The file stays open so that a change during the send can be told.
  int fd = -1;
  bool regular = false;
  std::int64_t size = 0;
  struct timespec mtime{};
  // Why it did not open: the errno, EISDIR for a directory, ENODEV for a
  // device or anything else that is not a regular file or a stream; 0 otherwise.
  int openError = 0;
  Loaded() = default;
  Loaded(Loaded&& other) noexcept;
  Loaded& operator=(Loaded&& other) noexcept;
  ~Loaded();
  // A regular file whose size or time is no longer what was read.
  bool ChangedSince() const;
};

struct LoadOptions {
  // While a read or open waits (a FIFO without a writer, a slow pipe), these
  // signals are let through; interrupted() then says whether to give up.
  const sigset_t* waitMask = nullptr;
  std::function<bool()> interrupted;
  // Off for a look into a file, where bytes before the first F0 are a fault
  // to show rather than a refusal.
  bool requireF0 = true;
};

enum class LoadResult { Loaded, Failed, Interrupted };

// Opens path once ("-": standard input) and reads it whole. The checks of
// the send: it opens (kFileOpenError with the file-error text; a directory
// or device is refused the same way), is not empty (kFileEmpty), begins
// with F0 (kFileNotF0); a read error is kFileAccessError, more than
// kMaxFileBytes kFileTooLarge, a regular file that changed while it was
// read kFileChanged.
LoadResult Load(const std::string& path, Loaded& out, StatusRecord& status, const LoadOptions& options = {});

}  // namespace vmx::dump
