/*
 * Keeps the outcome of an operation as a catalogue row plus the Japanese and English texts made
 * for it, and shows failures to the user. Set and CopyFrom replace row and texts together, and
 * Report reads them back for the message box. File and driver error texts live in fields of their
 * own, which leave the row untouched; their setters return the twin, ready to be passed to Set.
 * Whether a status is a success is decided by its row alone, not by its text.
 */
#include "status/StatusRecord.h"

#include <span>
#include <string_view>

#include "status/StatusCatalogue.h"
#include "framework/core/File.h"
#include "platform/Text.h"
#include "platform/UserServices.h"

namespace {
// Returns a copy of its own, so the result survives a later change to the buffer s points into;
// null gives an empty string.
std::string Cut(const char* s, std::size_t maxChars) { return std::string(vmx::Utf8Prefix(s ? s : "", maxChars)); }
}  // namespace

// The mask is kSuccessRecord's id 1 with flags 0, so only the lowest bit of the id counts: id 7 is
// a success, id 26 an error.
bool StatusRecord::IsSuccessRow(const MessageRecord& row) {
  const DWORD value = static_cast<DWORD>(row.id) | (static_cast<DWORD>(row.flags) << 16);
  const DWORD mask = static_cast<DWORD>(kSuccessRecord.id) | (static_cast<DWORD>(kSuccessRecord.flags) << 16);
  return (value & mask) != 0;
}

TwinText Labelled(const MessageRecord& label, const TwinText& text) {
  // Trailing blanks are dropped because the return adds one: "kept at: " and a path join with a
  // single blank. The Japanese parts join directly.
  std::string en = label.textEn;
  while (!en.empty() && en.back() == ' ') en.pop_back();
  return {label.textJp + text.jp, en + " " + text.en};
}

// The "{}" counter is not moved by "{N}": "{1}: {} of {}" with a and b gives "b: a of b". Inserted
// values are not scanned again, so braces in a file name stay as they are.
std::string FillIn(std::string_view text, std::initializer_list<std::string_view> values) {
  const std::span<const std::string_view> args(values.begin(), values.size());
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') {
      const std::size_t close = text.find('}', i);
      // Without a closing brace, "x" stands in as something that is no placeholder, so the "{" is
      // copied as ordinary text, as it is for "{12}".
      const std::string_view inside = close == std::string_view::npos ? "x" : text.substr(i + 1, close - i - 1);
      if (inside.empty() || (inside.size() == 1 && inside[0] >= '0' && inside[0] <= '9')) {
        const std::size_t index = inside.empty() ? next++ : static_cast<std::size_t>(inside[0] - '0');
        if (index < args.size()) out += args[index];
        i = close;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

TwinText Filled(const MessageRecord& row, std::initializer_list<std::string_view> values) {
  return {FillIn(row.textJp, values), FillIn(row.textEn, values)};
}

// Called before every step of a transfer, so it writes only what differs.
void StatusRecord::Reset() {
  static const std::string_view jp = kSuccessRecord.textJp, en = kSuccessRecord.textEn;
  record = kSuccessRecord;
  if (text != jp) text = jp;
  if (textEn != en) textEn = en;
}

void StatusRecord::Set(const MessageRecord& row, const char* given) {
  // The given text may be one of our own buffers: copy before assigning.
  std::string t = Cut(given ? given : row.textJp, kTextChars);
  record = row;
  text = std::move(t);
  textEn = row.textEn;
}

// Only the Japanese text is cut to the field; the English twin is kept whole.
void StatusRecord::Set(const MessageRecord& row, const TwinText& given) {
  TwinText t{Cut(given.jp.c_str(), kTextChars), given.en};
  record = row;
  text = std::move(t.jp);
  textEn = std::move(t.en);
}

// Both texts are copied out before anything is assigned, since source may be this object and given
// may point into it. The file and driver error texts are not taken over.
bool StatusRecord::CopyFrom(const StatusRecord& source, const char* given, bool report) {
  std::string t = given ? Cut(given, kTextChars) : source.text;
  std::string en = given ? source.record.textEn : source.textEn;
  record = source.record;
  text = std::move(t);
  textEn = std::move(en);
  if (report) Report();
  return IsSuccess();
}

bool StatusRecord::Report() const {
  if (IsSuccess()) return true;
  vmx::Services().Beep(MB_ICONEXCLAMATION);
  vmx::Services().MessageBox(text, MB_ICONEXCLAMATION);
  return false;
}

void StatusRecord::ShowRecord(const MessageRecord& row) {
  const UINT type = IsSuccessRow(row) ? MB_ICONASTERISK : MB_ICONEXCLAMATION;
  vmx::Services().Beep(type);
  vmx::Services().MessageBox(row.textJp, type);
}

TwinText StatusRecord::SetFileErrorText(const CFileException& e, bool show) {
  const MessageRecord& row = file_error_msg::ForCause(e.m_cause);
  fileErrorText = Cut(row.textJp, kFileErrorChars);
  fileErrorTextEn = row.textEn;
  if (show) {
    vmx::Services().MessageBox(fileErrorText, MB_ICONEXCLAMATION);
    vmx::Services().Beep(MB_ICONEXCLAMATION);
  }
  return {fileErrorText, fileErrorTextEn};
}

TwinText StatusRecord::SetMidiErrorTextRaw(const TwinText& t) {
  midiErrorText = Cut(t.jp.c_str(), kMidiErrorChars);
  midiErrorTextEn = t.en;
  return {midiErrorText, midiErrorTextEn};
}

// Cause 13 gives kDiskFull, while -1 or 15 gives kGeneric; the check keeps the index inside
// kByCause's 15 entries.
const MessageRecord& file_error_msg::ForCause(int cause) {
  if (cause < 0 || cause > 14) return kGeneric;
  return *kByCause[cause];
}
