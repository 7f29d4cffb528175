// What each form of dump file sends: raw dumps as they are, MIDI files'
// messages with their gaps, hex text's bytes; messages picked by number; the
// refusal of each malformed form.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dump/DumpCatalogue.h"
#include "dump/Outgoing.h"
#include "dump/Smf.h"
#include "tests/support/Dumps.h"

namespace {

using vmx::dump::FileKind;
using vmx::dump::Outgoing;
using vmx::dump::TimedMessage;
using vmx::test::dumps::Bytes;
using vmx::test::dumps::Concat;

// MakeOutgoing takes a file as bytes and tells its form from them, so the text cases are turned
// into bytes first.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The three messages have different lengths, 4, 5 and 6 bytes, and different data. A wrong pick or
// a wrong order therefore shows both in the bytes sent and in the offsets of the parts.
const Bytes kM1 = {0xF0, 0x7D, 0x01, 0xF7};
const Bytes kM2 = {0xF0, 0x7D, 0x02, 0x02, 0xF7};
const Bytes kM3 = {0xF0, 0x7D, 0x03, 0x03, 0x03, 0xF7};

// kM1 at 0, kM2 at 200 ms, kM3 at 500 ms.
Bytes ThreeMessageSmf() { return vmx::dump::WriteSmf({{0, kM1}, {200000, kM2}, {500000, kM3}}); }

// Holds the two fields of an outgoing part that these tests check, so that the expected parts can
// be written as plain pairs.
struct Part {
  std::size_t offset;
  std::uint64_t gapMicros;
  // Needed by EXPECT_EQ, which compares the two vectors of parts element by element.
  bool operator==(const Part&) const = default;
};

std::vector<Part> Parts(const Outgoing& out) {
  std::vector<Part> parts;
  for (const auto& p : out.parts) parts.push_back({p.offset, p.gapMicros});
  return parts;
}

// Picked messages go out in file order, whatever order the selection names them in: "3,1" sends
// the first, then the third. In the raw file the two loose bytes and the cut message take no
// number, so "2-" begins at kM2 and leaves them out, while without a selection they are sent as
// they stand.
TEST(Outgoing, EachFormSendsItsMessagesAndOnlyThosePicked) {
  // A message cut short by the next F0 is no whole message: info gives it no number.
  const Bytes raw = Concat({kM1, {0x00, 0x11}, {0xF0, 0x7D}, kM2, kM3});
  // Mixes the allowed spellings on purpose: a byte-order mark, comments, 0x prefixes, commas and
  // lower case. The bytes sent must be just those of the three messages.
  const Bytes hex = Text("\xEF\xBB\xBF; a voice\nF0 7D 01 F7\n0xF0,0x7D,0x02,0x02,0xF7  # two\nf0 7d 03 03 03 f7\n");
  struct Case {
    const char* what;
    Bytes file;
    const char* only;  // null: every message
    FileKind kind;
    Bytes bytes;
    // Each part is an offset into the bytes and the wait since the part before it. kM2 starts at
    // 200000 and kM3 at 500000, so kM3 waits 300000. With kM2 left out, kM3 follows kM1 after the
    // full 500000. The first part sent has no wait, even when it comes late in the file. Raw dumps
    // and hex text carry no times, so they make a single part.
    std::vector<Part> parts;
  } cases[] = {
      {"raw, as it is", raw, nullptr, FileKind::Raw, raw, {{0, 0}}},
      {"raw, the second and third whole messages", raw, "2-", FileKind::Raw, Concat({kM2, kM3}), {{0, 0}}},
      {"hex text", hex, nullptr, FileKind::HexText, Concat({kM1, kM2, kM3}), {{0, 0}}},
      {"hex text, the first and third", hex, "3,1", FileKind::HexText, Concat({kM1, kM3}), {{0, 0}}},
      {"MIDI file: gaps between the starts", ThreeMessageSmf(), nullptr, FileKind::Smf, Concat({kM1, kM2, kM3}),
       {{0, 0}, {4, 200000}, {9, 300000}}},
      {"MIDI file, the first and third: the gap between them", ThreeMessageSmf(), "1,3", FileKind::Smf,
       Concat({kM1, kM3}), {{0, 0}, {4, 500000}}},
      {"MIDI file, the last: it goes at once", ThreeMessageSmf(), "3", FileKind::Smf, kM3, {{0, 0}}},
      // An escape's bytes go as they are, but only whole messages have numbers.
      {"MIDI file with an escape that is no message", vmx::dump::WriteSmf({{0, {0xF8}}, {1000, kM1}, {3000, kM2}}),
       nullptr, FileKind::Smf, Concat({{0xF8}, kM1, kM2}), {{0, 0}, {1, 1000}, {5, 2000}}},
      {"MIDI file with an escape, the second message", vmx::dump::WriteSmf({{0, {0xF8}}, {1000, kM1}, {3000, kM2}}),
       "2", FileKind::Smf, kM2, {{0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vmx::dump::Selection only;
    vmx::dump::SelectionError error;
    if (c.only) {
      ASSERT_TRUE(vmx::dump::ParseSelection(c.only, only, error));
    }
    Outgoing out;
    StatusRecord status;
    // A null selection means the whole file. Passing the default-made selection in its place would
    // not say the same, so the pointer depends on whether the case names one.
    ASSERT_TRUE(vmx::dump::MakeOutgoing(c.file, c.only ? &only : nullptr, out, status)) << status.textEn;
    EXPECT_TRUE(status.IsSuccess());
    EXPECT_EQ(out.kind, c.kind);
    EXPECT_EQ(out.bytes, c.bytes);
    EXPECT_EQ(Parts(out), c.parts);
  }
}

TEST(Outgoing, EachMalformedFormIsRefusedWithWhereItWentWrong) {
  const Bytes smf = ThreeMessageSmf();
  // Room for "0x", eight digits and the closing NUL, 11 characters in all, with some to spare.
  char cut[16];
  // With the last 3 bytes gone, the first missing byte has the offset size - 3. The eight
  // upper-case digits match the way the message prints offsets.
  std::snprintf(cut, sizeof cut, "0x%08zX", smf.size() - 3);  // where the file now ends
  struct Case {
    const char* what;
    Bytes file;
    const char* only;
    // The row gives the id and flags to expect. The English text is held apart from it, because
    // some messages have places filled in with an offset, a line or a count.
    MessageRecord row;
    std::string textEn;
  } cases[] = {
      {"neither form", Text("not a dump"), nullptr, dump_msg::kFileNotF0, dump_msg::kFileNotF0.textEn},
      {"a MIDI file cut short", Bytes(smf.begin(), smf.end() - 3), nullptr, dump_msg::kSmfMalformed,
       std::string("MIDI file: at offset ") + cut + ", expected the chunk's bytes (the file ends first)"},
      {"a MIDI file without System-Exclusive", vmx::dump::WriteSmf({}), nullptr, dump_msg::kSmfNoSysEx,
       dump_msg::kSmfNoSysEx.textEn},
      {"hex text with a lone digit", Text("F0 7D\n  1 F7\n"), nullptr, dump_msg::kHexMalformed,
       "hex text: line 2, column 4: expected the byte's two hex digits"},
      {"hex text whose bytes do not begin with F0", Text("7D 01 F7"), nullptr, dump_msg::kFileNotF0,
       dump_msg::kFileNotF0.textEn},
      {"a message beyond the raw file's", Concat({kM1, kM2}), "2,3", dump_msg::kSelectionBeyond,
       "There is no message 3 (messages in the file: 2)."},
      {"a message beyond the MIDI file's", smf, "4-", dump_msg::kSelectionBeyond,
       "There is no message 4 (messages in the file: 3)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vmx::dump::Selection only;
    vmx::dump::SelectionError error;
    if (c.only) {
      ASSERT_TRUE(vmx::dump::ParseSelection(c.only, only, error));
    }
    Outgoing out;
    StatusRecord status;
    // A false result must still fill in the status, since the checks below read the reason from
    // it.
    EXPECT_FALSE(vmx::dump::MakeOutgoing(c.file, c.only ? &only : nullptr, out, status));
    EXPECT_EQ(status.record.id, c.row.id);
    EXPECT_EQ(status.record.flags, c.row.flags);
    EXPECT_EQ(status.textEn, c.textEn);
  }
}

}  // namespace
