#include "dump/Outgoing.h"

#include <string>
#include <utility>

#include "dump/DumpCatalogue.h"
#include "dump/HexText.h"
#include "dump/Reader.h"
#include "dump/Smf.h"

namespace vmx::dump {

namespace {

constexpr BYTE kSox = 0xF0;

bool Beyond(const Selection& only, std::size_t count, StatusRecord& status) {
  const std::size_t beyond = only.FirstBeyond(count);
  if (beyond == 0) return false;
  const std::string n = std::to_string(beyond), c = std::to_string(count);
  status.Set(dump_msg::kSelectionBeyond, Filled(dump_msg::kSelectionBeyond, {n, c}));
  return true;
}

// The whole messages of bytes that only picks, back to back; index counts
// the whole messages seen so far.
std::vector<BYTE> Picked(std::span<const BYTE> bytes, const Selection& only, std::size_t& index) {
  std::vector<BYTE> picked;
  Reader reader([&](const Item& item) {
    if (item.fault != Fault::None || !only.Contains(++index)) return;
    const auto* p = bytes.data() + item.offset;
    picked.insert(picked.end(), p, p + item.length);
  });
  reader.Feed(bytes);
  reader.Finish();
  return picked;
}

// A raw dump: the file as it is, or the whole messages picked, back to back.
bool Raw(std::vector<BYTE> bytes, const Selection* only, Outgoing& out, StatusRecord& status) {
  if (only) {
    std::size_t count = 0;
    std::vector<BYTE> picked = Picked(bytes, *only, count);
    if (Beyond(*only, count, status)) return false;
    bytes = std::move(picked);
  }
  out.bytes = std::move(bytes);
  out.parts = {{}};
  return true;
}

// Each event's bytes a part at its time; picked by number, only the whole
// messages among them count, as in a raw dump.
bool Smf(const std::vector<BYTE>& file, const Selection* only, Outgoing& out, StatusRecord& status) {
  std::vector<TimedMessage> messages;
  SmfError error;
  if (!ReadSmf(file, messages, error)) {
    status.Set(dump_msg::kSmfMalformed, SmfErrorTwin(error));
    return false;
  }
  std::size_t count = 0;
  std::uint64_t previous = 0;
  for (const TimedMessage& m : messages) {
    const std::vector<BYTE> bytes = only ? Picked(m.bytes, *only, count) : m.bytes;
    if (bytes.empty()) continue;
    const std::uint64_t gap = out.parts.empty() || m.micros < previous ? 0 : m.micros - previous;
    out.parts.push_back({out.bytes.size(), gap});
    out.bytes.insert(out.bytes.end(), bytes.begin(), bytes.end());
    previous = m.micros;
  }
  if (only && Beyond(*only, count, status)) return false;
  if (out.bytes.empty()) {
    status.Set(dump_msg::kSmfNoSysEx);
    return false;
  }
  return true;
}

}  // namespace

bool MakeOutgoing(std::vector<BYTE> file, const Selection* only, Outgoing& out, StatusRecord& status) {
  status.Reset();
  out = Outgoing();
  const std::span<const BYTE> bytes(file);
  if (!bytes.empty() && bytes[0] == kSox) {
    out.kind = FileKind::Raw;
    return Raw(std::move(file), only, out, status);
  }
  if (IsSmf(bytes)) {
    out.kind = FileKind::Smf;
    return Smf(file, only, out, status);
  }
  if (LooksLikeHexText(bytes)) {
    out.kind = FileKind::HexText;
    std::vector<BYTE> read;
    HexError error;
    if (!ReadHexText(bytes, read, error)) {
      status.Set(dump_msg::kHexMalformed, HexErrorTwin(error));
      return false;
    }
    // From here on a raw dump, with a raw dump's checks.
    if (read.empty()) {
      status.Set(dump_msg::kFileEmpty);
      return false;
    }
    if (read[0] != kSox) {
      status.Set(dump_msg::kFileNotF0);
      return false;
    }
    return Raw(std::move(read), only, out, status);
  }
  status.Set(bytes.empty() ? dump_msg::kFileEmpty : dump_msg::kFileNotF0);
  return false;
}

}  // namespace vmx::dump
