// A dump file as SEND sends it, for the panel (CMidi::SendFile) and the
// terminal (velmorax send) alike. The file is read whole first (dump/DumpLoad.h)
// and made into what it sends (dump/Outgoing.h) before the first byte goes
// out. That then goes out in 256-byte chunks, in order; every byte between
// an F7 and the next F0 is left out wherever the chunks fall, so the
// instrument gets exactly the file's messages. A MIDI file's messages each
// wait for their gap after the message before has gone out, and never go
// faster than the output's pace, which holds for every byte.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dump/DumpLoad.h"
#include "dump/Outgoing.h"
#include "platform/midi/Clock.h"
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
  // Before the first byte: how many bytes the file sends (a MIDI file's
  // messages, hex text's bytes). After each block: how many of them have
  // been dealt with so far.
  std::function<void(std::uint64_t)> total;
  std::function<void(std::uint64_t)> progress;
  // Waits out a MIDI file's gap before a message, on the MIDI clock's time
  // (the window keeps painting, the terminal ends it on Ctrl-C). Empty:
  // sleeps. The stops are asked after it.
  std::function<void(midi::Clock::Duration)> wait;
  // When set, every block is cut again after each F7, so that each message
  // goes on its own, and this runs after every block that ends in F7 (the
  // terminal's --interval pause).
  std::function<void()> afterMessage;
};

enum class Result { Sent, Failed, Stopped };

// Failed: the reason is in midi.m_status. sent receives the bytes that left
// (an F7 added by a second stop included).
Result Send(CMidi& midi, const Outgoing& outgoing, const Hooks& hooks = {}, std::uint64_t* sent = nullptr);
// A raw dump's bytes.
Result Send(CMidi& midi, const std::vector<BYTE>& bytes, const Hooks& hooks = {}, std::uint64_t* sent = nullptr);
// Load, MakeOutgoing (every message), then Send.
Result Send(CMidi& midi, const std::string& path, const Hooks& hooks = {});

}  // namespace vmx::dump
