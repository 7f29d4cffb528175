/*
 * Turns the items of a dump into counts, into lines of text in English or Japanese, and into JSON.
 * Inspect and InspectProblems feed the bytes to a Reader whose callbacks add to a Tally and hand
 * items to the caller's told. The text functions choose message rows and fill them through Fill;
 * ItemLine joins their results into a line and JsonItem into an object. The number a Tally gives a
 * message is the index that both of these take, with 0 standing for a fault.
 */
#include "dump/Report.h"

#include <cstdio>
#include <span>
#include <vector>

#include "dump/DumpCatalogue.h"

namespace vmx::dump {

namespace {

// At least eight hex digits: 4104 gives 0x00001008. A larger offset just grows, to 18 characters
// at most, which buf holds with its closing zero.
std::string Offset(std::uint64_t offset) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%08llX", static_cast<unsigned long long>(offset));
  return buf;
}

// Masks to the low byte, so MakerIdHex can pass a two-byte value without masking it first.
std::string HexByte(unsigned b) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X", b & 0xFF);
  return buf;
}

// A three-byte id keeps its last two bytes in value, the leading 00 being implied: 0x2032 gives
// "00 20 32".
std::string MakerIdHex(MakerId id) {
  if (id.bytes == 3) return "00 " + HexByte(id.value >> 8) + " " + HexByte(id.value);
  return HexByte(id.value);
}

// Bytes from a message shown as text: printable ASCII as it is, the rest escaped.
std::string Shown(std::string_view raw) {
  std::string out;
  for (const char c : raw) {
    const auto b = static_cast<unsigned char>(c);
    // The backslash is doubled so that an escaped byte 0x07 and the four plain characters \x07 in
    // a message do not come out alike.
    if (b >= 0x20 && b < 0x7F && b != '\\') out += c;
    else if (b == '\\') out += "\\\\";
    else out += "\\x" + HexByte(b);
  }
  return out;
}

// Fixed keys for the JSON "kind" field, the same in both languages. None leaves the switch and
// gives "message".
const char* FaultKey(Fault f) {
  switch (f) {
    case Fault::Outside: return "outside";
    case Fault::StrayEnd: return "f7-without-f0";
    case Fault::StatusInside: return "status-inside";
    case Fault::NoEnd: return "no-f7";
    case Fault::None: break;
  }
  return "message";
}

// Only exactly 1 takes the singular row; 0 takes the plural, as in "0 faults".
std::string Count(std::uint64_t n, const MessageRecord& one, const MessageRecord& many, bool japanese) {
  return Fill(n == 1 ? one : many, japanese, {std::to_string(n)});
}

}  // namespace

std::string Fill(const MessageRecord& row, bool japanese, std::initializer_list<std::string_view> values) {
  return FillIn(japanese ? row.textJp : row.textEn, values);
}

Tally Inspect(std::span<const BYTE> bytes, const Told& told) {
  Tally tally;
  // With told set, each item is described; without it, the second pair of callbacks only checks
  // and counts. The lambdas hold tally by reference, so it is declared before the reader.
  Reader reader = told ? Reader([&](const Item& item) {
    const Description d = Describe(item);
    // Add has run before told is entered, so the callback gets this message's own number.
    told(tally.Add(item, d), item, d);
  })
                       : Reader([&](const Item& item) { tally.Add(item, CheckOf(item)); },
                                [&](std::uint64_t, std::span<const BYTE> m) { tally.AddMessage(CheckOfMessage(m)); });
  reader.Feed(bytes);
  reader.Finish();
  return tally;
}

// A tie goes to the lower rule, since only a greater count replaces best: counts 0, 2, 5, 5, 0, 0
// give rule 2. With no errors the result is just the rule of value 0, so look at errors first.
Rule Tally::MainErrorRule() const {
  std::size_t best = 0;
  for (std::size_t r = 1; r < errorsByRule.size(); ++r)
    if (errorsByRule[r] > errorsByRule[best]) best = r;
  return static_cast<Rule>(best);
}

// told must be set here: unlike in Inspect, it is called without a test.
Tally InspectProblems(std::span<const BYTE> bytes, const Told& told) {
  Tally tally;
  auto tell = [&](const Item& item) {
    const Description d = Describe(item);
    const std::uint64_t index = tally.Add(item, d);
    // Failing messages come through here as well as faults, so the check is looked at too. Rule
    // None means there was nothing to fail.
    if (item.fault != Fault::None || (d.check.rule != Rule::None && !d.check.valid)) told(index, item, d);
  };
  Reader reader(tell, [&](std::uint64_t offset, std::span<const BYTE> m) {
    const Check check = CheckOfMessage(m);
    if (check.rule == Rule::None || check.valid) {
      // Only messages that are not told are counted here. A failing one is counted by the Add in
      // tell; doing both would number it twice.
      tally.AddMessage(check);
      return;
    }
    // A message that fails is rare: read once more, as an item to tell.
    Item item = ReadAll(m).front();
    // ReadAll saw the message alone, so its offset is replaced by the place in the whole buffer.
    item.offset = offset;
    tell(item);
  });
  reader.Feed(bytes);
  reader.Finish();
  return tally;
}

std::string MakerText(const Description& d, bool japanese) {
  // Compares addresses, not texts: only a description that points at the kWhatEmpty row itself is
  // told as having no maker.
  if (d.maker.bytes == 0) return Fill(d.what == &dump_msg::kWhatEmpty ? dump_msg::kMakerNone : dump_msg::kMakerCut, japanese);
  const std::string id = " (" + MakerIdHex(d.maker) + ")";
  // A plain name serves both languages and is tried before a translated row. The hex id follows in
  // each case, so two unknown makers can still be told apart.
  if (const char* name = MakerName(d.maker)) return name + id;
  if (const MessageRecord* row = MakerRow(d.maker)) return Fill(*row, japanese) + id;
  return Fill(dump_msg::kMakerUnknown, japanese) + id;
}

std::string WhatText(const Description& d, bool japanese) {
  std::string what;
  if (!d.what) what = Fill(dump_msg::kWhatUnknown, japanese);
  else {
    // Fill takes views, so the escaped strings must live in shown until it returns. Only the first
    // two values are passed on; a missing one is filled in as empty text.
    std::vector<std::string> shown;
    for (const std::string& v : d.whatValues) shown.push_back(Shown(v));
    what = Fill(*d.what, japanese,
                {shown.size() > 0 ? std::string_view(shown[0]) : "", shown.size() > 1 ? std::string_view(shown[1]) : ""});
  }
  // Each step wraps the text so far as a value of the next row, so packet comes inside device;
  // swapping the two lines would change the wording.
  if (d.packet) what = Fill(dump_msg::kWhatPacket, japanese, {what, std::to_string(*d.packet)});
  if (d.device) what = Fill(dump_msg::kWhatDevice, japanese, {what, HexByte(*d.device)});
  return what;
}

// Having no rule is neither a pass nor a failure, so it is settled before valid is read. An error
// gives the byte found, then the one expected.
std::string CheckText(const Check& c, bool japanese) {
  if (c.rule == Rule::None) return Fill(dump_msg::kNoChecksumRule, japanese);
  const std::string rule = Fill(RuleRow(c.rule), japanese);
  if (c.valid) return Fill(dump_msg::kChecksumValid, japanese, {rule});
  return Fill(dump_msg::kChecksumError, japanese, {HexByte(c.found), HexByte(c.expected), rule});
}

// StatusInside and NoEnd give a second offset, at, besides the item's own, which ItemLine prints.
// A whole message gives empty text.
std::string FaultText(const Item& item, bool japanese) {
  switch (item.fault) {
    case Fault::Outside: return Fill(dump_msg::kFaultOutside, japanese);
    case Fault::StrayEnd: return Fill(dump_msg::kFaultStrayEnd, japanese);
    case Fault::StatusInside:
      return Fill(dump_msg::kFaultStatusInside, japanese, {HexByte(item.status), Offset(item.at)});
    case Fault::NoEnd: return Fill(dump_msg::kFaultNoEnd, japanese, {Offset(item.at)});
    case Fault::None: break;
  }
  return {};
}

std::string ItemLine(std::uint64_t index, const Item& item, const Description& d, bool japanese) {
  if (item.fault == Fault::None)
    return Fill(dump_msg::kMessageLine, japanese,
                {std::to_string(index), Offset(item.offset), std::to_string(item.length), MakerText(d, japanese),
                 WhatText(d, japanese), CheckText(d.check, japanese)});
  std::string text = FaultText(item, japanese);
  // A faulty item that began with F0 can still be described; other stray bytes have no maker to
  // name.
  if (item.StartsWithF0()) text += " — " + MakerText(d, japanese) + ", " + WhatText(d, japanese);
  return Fill(dump_msg::kFaultLine, japanese, {Offset(item.offset), std::to_string(item.length), text});
}

std::string NameLines(const Description& d) {
  std::string out;
  char buf[32];
  for (std::size_t i = 0; i < d.names.size(); ++i) {
    // buf holds only the number and the opening quote. The name is added outside it, so its length
    // does not matter.
    std::snprintf(buf, sizeof buf, "    %2zu  \"", i + 1);
    out += buf + Shown(d.names[i]) + "\"\n";
  }
  return out;
}

std::string SummaryLine(const Tally& t, bool japanese) {
  const std::string sep = Fill(dump_msg::kListSeparator, japanese);
  std::string line = Count(t.messages, dump_msg::kCountMessage, dump_msg::kCountMessages, japanese) + sep +
                     Count(t.valid, dump_msg::kCountValidOne, dump_msg::kCountValid, japanese);
  // Errors are left out when there are none, while faults are told even at 0.
  if (t.errors) line += sep + Count(t.errors, dump_msg::kCountError, dump_msg::kCountErrors, japanese);
  return line + sep + Count(t.faults, dump_msg::kCountFault, dump_msg::kCountFaults, japanese);
}

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", b);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonItem(std::uint64_t index, const Item& item, const Description& d) {
  std::string j = "{\"kind\":";
  j += JsonString(FaultKey(item.fault));
  // Index 0 marks a fault, which has no message number to give.
  if (index) j += ",\"index\":" + std::to_string(index);
  j += ",\"offset\":" + std::to_string(item.offset) + ",\"length\":" + std::to_string(item.length);
  if (item.fault == Fault::StatusInside || item.fault == Fault::NoEnd) j += ",\"at\":" + std::to_string(item.at);
  if (item.fault == Fault::StatusInside) j += ",\"status\":" + std::to_string(item.status);
  if (item.fault != Fault::None) j += ",\"fault\":" + JsonString(FaultText(item, false));
  if (item.StartsWithF0()) {
    j += ",\"maker\":{\"id\":" + JsonString(d.maker.bytes ? MakerIdHex(d.maker) : "");
    const char* name = MakerName(d.maker);
    const MessageRecord* row = MakerRow(d.maker);
    // The same order of lookup as in MakerText, but an unknown maker is null here, not a text.
    j += ",\"name\":" + (name ? JsonString(name) : row ? JsonString(row->textEn) : std::string("null")) + "}";
    j += ",\"device\":" + (d.device ? std::to_string(*d.device) : std::string("null"));
    Description plain = d;  // the device has its own field
    plain.device.reset();
    j += ",\"what\":" + JsonString(WhatText(plain, false));
    // A fault has no checksum key at all; null is kept for a whole message without a rule.
    if (item.fault == Fault::None) {
      j += ",\"checksum\":";
      if (d.check.rule == Rule::None) j += "null";
      else
        j += "{\"rule\":" + JsonString(RuleKey(d.check.rule)) + ",\"valid\":" + (d.check.valid ? "true" : "false") +
             ",\"found\":" + std::to_string(d.check.found) + ",\"expected\":" + std::to_string(d.check.expected) + "}";
    }
    if (!d.names.empty()) {
      j += ",\"names\":[";
      // Names go in raw, as JsonString does the escaping; Shown would escape them a second time.
      for (std::size_t i = 0; i < d.names.size(); ++i) j += (i ? "," : "") + JsonString(d.names[i]);
      j += "]";
    }
  }
  return j + "}";
}

std::string JsonTally(const Tally& t) {
  return "{\"messages\":" + std::to_string(t.messages) + ",\"checksums_valid\":" + std::to_string(t.valid) +
         ",\"checksum_errors\":" + std::to_string(t.errors) + ",\"faults\":" + std::to_string(t.faults) + "}";
}

}  // namespace vmx::dump
