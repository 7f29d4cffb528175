// The --help texts of the whole program and of each command.
#pragma once

#include <string>

#include "cli/Texts.h"

namespace vmx::cli {

// topic: "" for the whole, or a command ("send", "request", "request build" ...).
std::string HelpText(const std::string& topic, Language language);

}  // namespace vmx::cli
