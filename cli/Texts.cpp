#include "cli/Texts.h"

#include <cstdlib>
#include <span>


namespace vmx::cli {

namespace {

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

std::string StatusText(const StatusRecord& status, Language language) {
  return language == Language::Japanese ? status.text : status.textEn;
}

}  // namespace vmx::cli
