// A dump file as SEND sends it, for the panel (CMidi::SendFile) and the
// terminal (velmorax send) alike. The file is checked before the first block,
// then read in 256-byte chunks one after the other. A chunk is cut after its
// first F7: what follows up to the next F0 is not sent, and the chunk is cut
// again from that F0. A chunk whose first F7 ends it, is followed by F0 or
// that has none goes whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/status/StatusRecord.h"
#include "platform/Types.h"

class CMidi;

namespace vmx::dump {

constexpr UINT kChunkBytes = 256;

// The checks before the first block: the file opens (kFileOpenError with the
// file-error text), is not empty (kFileEmpty) and begins with F0
// (kFileNotF0); a read error is kFileAccessError. size receives its length.
bool CheckFile(const std::string& path, StatusRecord& status, std::uint64_t& size);

struct Hooks {
  // After each block: true ends the send (Result::Stopped).
  std::function<bool()> stop;
  // After each chunk: bytes of the file dealt with so far.
  std::function<void(std::uint64_t)> progress;
  // When set, every block is cut again after each F7, so that each message
  // goes on its own, and this runs after every block that ends in F7 (the
  // terminal's --interval pause).
  std::function<void()> afterMessage;
};

enum class Result { Sent, Failed, Stopped };

// Failed: the reason is in midi.m_status. A read error part-way throws
// CFileException: what was sent stays sent, the file is closed.
Result Send(CMidi& midi, const std::string& path, const Hooks& hooks = {});

}  // namespace vmx::dump
