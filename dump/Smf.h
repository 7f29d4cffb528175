// Standard MIDI Files: the System-Exclusive messages of one read out with
// their times, and a recording written as one a sequencer can play.
//
// Read: formats 0, 1 and 2, running status, meta events, tempo changes, both
// kinds of division (ticks per quarter note, SMPTE frames). An F0 event whose
// bytes do not end in F7 opens a divided message; the F7 events that follow
// are its packets, joined until one ends in F7. An F7 event with no divided
// message open is an escape: its bytes go out as they are, as one item.
// Running status is kept across System-Exclusive and meta events: files
// that rely on it are read, and files that follow the rule never need it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "status/StatusRecord.h"

namespace vmx::dump {

struct TimedMessage {
  std::uint64_t micros = 0;  // from the file's start
  // One System-Exclusive message F0 ... F7 as it goes on the wire, its
  // packets joined; an escape's bytes as they are (escape is then true).
  // A divided message the file never ends is given as far as it goes.
  std::vector<BYTE> bytes;
  bool escape = false;
  bool operator==(const TimedMessage&) const = default;
};

// What the reader expected where a file went wrong.
enum class SmfExpect {
  Header,        // "MThd" at the start
  HeaderLength,  // a header of at least 6 bytes
  Format,        // format 0, 1 or 2
  Division,      // ticks per quarter note above 0, or frames 24, 25, 29 or 30 with ticks above 0
  TrackChunk,    // a chunk header (type and length) where a track was due
  ChunkEnd,      // the chunk's bytes, as many as its length says (the file ended first)
  Number,        // a variable-length number of at most four bytes inside the track
  Status,        // a status byte (a data byte came with no running status)
  Event,         // an event (F1-F6 and F8-FE are none in a file)
  Data,          // a data byte below 80 for a channel message, inside the track
  EventBytes,    // the event's bytes, as many as its length says, inside the track
  Tempo,         // three bytes of tempo
};

struct SmfError {
  std::uint64_t offset = 0;  // from the file's start
  SmfExpect expected = SmfExpect::Header;
};

// Begins with "MThd".
bool IsSmf(std::span<const BYTE> file);

// The messages in time order (format 2: the tracks one after another, each
// starting where the one before ended); at equal times, in file order. False
// with error filled for a malformed file.
bool ReadSmf(std::span<const BYTE> file, std::vector<TimedMessage>& out, SmfError& error);

// Format 0, one track, division 5000 ticks per quarter note at 120 beats a
// minute (100 µs a tick, each time rounded up so nothing goes early). A
// message F0 ... F7 is an F0 event; anything else (a piece, bytes outside a
// message) an F7 escape with its bytes as they are, so reading it back gives
// the same bytes. Times that go backwards are taken as no gap, times past
// 2^40 µs (about twelve days) as that.
std::vector<BYTE> WriteSmf(const std::vector<TimedMessage>& messages);

// "MIDI file: at offset 0x00000016, expected ..." in either language, and
// the two as a status text.
std::string SmfErrorText(const SmfError& error, bool japanese);
TwinText SmfErrorTwin(const SmfError& error);

}  // namespace vmx::dump
