// What a dump file sends, whatever form it comes in, for SEND and velmorax
// send alike. A file beginning with F0 is a raw dump and goes as it is; one
// beginning with "MThd" is a MIDI file whose System-Exclusive messages go in
// time order, each after its gap; hex text is read into its bytes, which
// then go as a raw dump. The form is told by the content, never the name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dump/Selection.h"
#include "platform/Types.h"
#include "status/StatusRecord.h"

namespace vmx::dump {

enum class FileKind { Raw, Smf, HexText };

struct Outgoing {
  // Where a part begins in bytes, and how long after the part before it has
  // gone out it may start at the earliest: a MIDI file's gap between two
  // messages, the difference of their times (the first part goes at once).
  struct Part {
    std::size_t offset = 0;
    std::uint64_t gapMicros = 0;
  };
  FileKind kind = FileKind::Raw;
  // What goes out, in order; the sender leaves out what lies outside the
  // messages, as it does for a raw dump.
  std::vector<BYTE> bytes;
  // In order, the first at offset 0; one part only but for a MIDI file.
  std::vector<Part> parts;
};

// The file's bytes (read whole, not empty) made into what it sends; with
// only, just those messages, numbered from 1 as velmorax info numbers whole
// messages (a MIDI file's in time order; bytes that are none have no
// number), as velmorax convert picks them. Refusals:
// neither F0 first nor a MIDI file nor hex text (kFileNotF0, as for any file
// not starting with F0), a malformed MIDI file (kSmfMalformed, naming the
// offset) or hex text (kHexMalformed, naming line and column), hex text
// without bytes (kFileEmpty) or not starting with F0 (kFileNotF0), a
// selection naming a message the file does not have (kSelectionBeyond).
bool MakeOutgoing(std::vector<BYTE> file, const Selection* only, Outgoing& out, StatusRecord& status);

}  // namespace vmx::dump
