// A dump file as SEND sends it, for the panel (CMidi::SendFile) and the
// terminal (velmorax send) alike. The file is opened once and read whole
// before the first byte goes out, so what is checked is what is sent, and a
// pipe or FIFO works like a file. It then goes out in the file's 256-byte
// chunks, in file order; every byte between an F7 and the next F0 is left
// out wherever the chunks fall, so the instrument gets exactly the file's
// messages.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "status/StatusRecord.h"
#include "platform/Types.h"

class CMidi;

namespace vmx::dump {

constexpr UINT kChunkBytes = 256;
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

struct Hooks {
  // After each block: how many stops were asked for. One lets the message
  // under way finish and then ends the send (Result::Stopped; Result::Sent
  // when that was the last message); two end it at once, with an F7 so the
  // instrument is not left inside a message.
  std::function<int()> stops;
  // After each block: bytes of the file dealt with so far.
  std::function<void(std::uint64_t)> progress;
  // When set, every block is cut again after each F7, so that each message
  // goes on its own, and this runs after every block that ends in F7 (the
  // terminal's --interval pause).
  std::function<void()> afterMessage;
};

enum class Result { Sent, Failed, Stopped };

// Failed: the reason is in midi.m_status. sent receives the bytes that left
// (an F7 added by a second stop included).
Result Send(CMidi& midi, const std::vector<BYTE>& bytes, const Hooks& hooks = {}, std::uint64_t* sent = nullptr);
// Load, then Send.
Result Send(CMidi& midi, const std::string& path, const Hooks& hooks = {});

}  // namespace vmx::dump
