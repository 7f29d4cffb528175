// A dump file as SEND sends it, for the panel (CMidi::SendFile) and the
// terminal (velmorax send) alike. The file is read whole first (dump/DumpLoad.h)
// before the first byte goes out. It then goes out in the file's 256-byte
// chunks, in file order; every byte between an F7 and the next F0 is left
// out wherever the chunks fall, so the instrument gets exactly the file's
// messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dump/DumpLoad.h"
#include "status/StatusRecord.h"
#include "platform/Types.h"

class CMidi;

namespace vmx::dump {

constexpr UINT kChunkBytes = 256;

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
