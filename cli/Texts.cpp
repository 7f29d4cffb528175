#include "cli/Texts.h"

#include <cstdlib>
#include <span>
#include <vector>

#include "status/AppCatalogue.h"
#include "status/StatusCatalogue.h"
#include "cli/CliCatalogue.h"
#include "files/FilesCatalogue.h"
#include "midi/MidiCatalogue.h"
#include "platform/midi/MmSystem.h"
#include "request/RequestCatalogue.h"

namespace vmx::cli {

namespace {

// Every row whose Japanese text can reach a status the terminal prints.
const std::vector<const MessageRecord*>& KnownRows() {
  static const std::vector<const MessageRecord*> rows = [] {
    std::vector<const MessageRecord*> r;
    for (const MessageRecord* row : file_error_msg::kByCause) r.push_back(row);
    for (const MessageRecord* row :
         {&app_msg::kPortNotSet, &app_msg::kSent, &app_msg::kSending, &app_msg::kTempOpenError,
          &app_msg::kTempCloseError, &app_msg::kTempRenameError, &tempfile_msg::kNoUniqueName,
          &tempfile_msg::kNoCurrentDir, &tempfile_msg::kFileOpen, &tempfile_msg::kFileAccess,
          &midi_msg::kOutNoDevice, &midi_msg::kOutBadDevice, &midi_msg::kOutAllocated, &midi_msg::kInNoDevice,
          &midi_msg::kInBadDevice, &midi_msg::kInAllocated, &midi_msg::kOutCapsFailed, &midi_msg::kInCapsFailed,
          &midi_msg::kSendNotOpen, &midi_msg::kReceiveNotOpen, &midi_msg::kFileEmpty, &midi_msg::kFileNotF0,
          &midi_msg::kShortNotOpen, &midi_msg::kNoMemory, &midi_msg::kMciError, &request_msg::kOpenFailed,
          &request_msg::kNoDefinition, &request_msg::kNoTerminator, &request_msg::kNoParamKey,
          &request_msg::kNoRangeDelimiter, &request_msg::kNoLabel, &request_msg::kNoLabelEnd, &request_msg::kTooLong,
          &request_msg::kBadRange})
      r.push_back(row);
    return r;
  }();
  return rows;
}

// Rows whose text begins a longer one: the copy labels.
constexpr const MessageRecord* kLabels[] = {&tempfile_msg::kCopySourceLabel, &tempfile_msg::kCopyTargetLabel};

bool StartsWithJa(const char* value) { return value && value[0] == 'j' && value[1] == 'a'; }

}  // namespace

Language LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang})
    if (value && *value) return StartsWithJa(value) ? Language::Japanese : Language::English;
  return Language::English;
}

Language LanguageFromEnvironment() {
  return LanguageFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

const char* RowText(const MessageRecord& row, Language language) {
  return language == Language::Japanese ? row.textJp : row.textEn;
}

std::string Format(const MessageRecord& row, Language language, std::initializer_list<std::string_view> values) {
  const std::string_view text = RowText(row, language);
  const std::span<const std::string_view> args(values.begin(), values.size());
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') {
      std::size_t close = text.find('}', i);
      if (close != std::string_view::npos) {
        std::string_view inside = text.substr(i + 1, close - i - 1);
        std::size_t index = next;
        bool placeholder = inside.empty();
        if (inside.size() == 1 && inside[0] >= '0' && inside[0] <= '9') {
          index = static_cast<std::size_t>(inside[0] - '0');
          placeholder = true;
        }
        if (placeholder) {
          if (inside.empty()) ++next;
          if (index < args.size()) out += args[index];
          i = close;
          continue;
        }
      }
    }
    out += text[i];
  }
  return out;
}

std::string EnglishTwin(std::string_view japanese) {
  for (const MessageRecord* row : KnownRows())
    if (japanese == row->textJp) return row->textEn;
  for (const MessageRecord* label : kLabels) {
    std::string_view prefix = label->textJp;
    if (japanese.size() > prefix.size() && japanese.substr(0, prefix.size()) == prefix) {
      std::string en = label->textEn;
      while (!en.empty() && en.back() == ' ') en.pop_back();
      return en + " " + EnglishTwin(japanese.substr(prefix.size()));
    }
  }
  if (const char* driver = vmx::midi::EnglishErrorText(japanese)) return driver;
  return std::string(japanese);
}

std::string StatusText(const StatusRecord& status, Language language) {
  if (language == Language::Japanese) return status.text;
  if (status.text == status.record.textJp) return status.record.textEn;
  return EnglishTwin(status.text);
}

}  // namespace vmx::cli
