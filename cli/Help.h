// The --help texts of the whole program and of each command.
#pragma once

#include <string>
#include <string_view>

#include "cli/Texts.h"

namespace vmx::cli {

// topic: "" for the whole, or a command ("send", "request", "request build" ...).
std::string HelpText(const std::string& topic, Language language);

// Columns a terminal gives the text: two for each wide character of Japanese.
std::size_t DisplayWidth(std::string_view text);

}  // namespace vmx::cli
