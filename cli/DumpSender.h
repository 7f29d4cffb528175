// Sends a dump file as SendFile does: the same checks with the same rows,
// 256-byte chunks read one after the other, the same cut after a chunk's
// first F7, each piece through SendExclusive. Done here, a chunk at a time,
// so that the terminal can show progress between chunks, stop at Ctrl-C, and
// with an interval split each piece after every F7 and wait there; without
// an interval the blocks handed to the driver are exactly SendFile's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/status/StatusRecord.h"
#include "platform/Types.h"

class CMidi;

namespace vmx::cli {

// SendFile's checks before its first block: the file opens (row 18 with the
// file-error text), is not empty (row 22) and begins with F0 (row 24).
// size receives the file's length.
bool CheckDumpFile(const std::string& path, StatusRecord& status, std::uint64_t& size);

class DumpSender {
 public:
  enum class Result { Sent, Failed, Stopped };

  struct Hooks {
    // Between blocks: true stops the send (Ctrl-C).
    std::function<bool()> stop = [] { return false; };
    // After each block: bytes of the file dealt with so far.
    std::function<void(std::uint64_t)> progress = [](std::uint64_t) {};
    // Waits the interval after an F7; returns early when stop() would say so.
    std::function<void(unsigned ms)> wait;
  };

  DumpSender(CMidi& midi, unsigned intervalMs, Hooks hooks);

  // Failed: the reason is in the CMidi's m_status (a read error of the file
  // too, with the file-error row's text).
  Result Send(const std::string& path);

 private:
  bool SendPiece(const BYTE* p, int n);

  CMidi& midi_;
  unsigned intervalMs_;
  Hooks hooks_;
};

}  // namespace vmx::cli
