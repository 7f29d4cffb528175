#include "cli/Texts.h"

#include <cstdlib>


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
  return FillIn(RowText(row, language), values);
}

std::string StatusText(const StatusRecord& status, Language language) {
  return language == Language::Japanese ? status.text : status.textEn;
}

}  // namespace vmx::cli
