// Which language the terminal gets, and the texts of rows and statuses in it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "status/StatusRecord.h"

namespace vmx::cli {

enum class Language { Japanese, English };

// Japanese when the locale that governs messages (LC_ALL, else LC_MESSAGES,
// else LANG, the first that is set and not empty) starts with "ja".
Language LanguageFromEnvironment();
Language LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);

const char* RowText(const MessageRecord& row, Language language);

// A row's text with "{}" replaced by the values in order, "{N}" by value N.
std::string Format(const MessageRecord& row, Language language, std::initializer_list<std::string_view> values = {});

// The text a window would show for a status in Japanese, or its English twin.
std::string StatusText(const StatusRecord& status, Language language);

}  // namespace vmx::cli
