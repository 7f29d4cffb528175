// The manual page and the shell completion, made from the terminal's table
// (cli/Table.h) as the help texts are, so none of them can differ.
#pragma once

#include <string>

#include "cli/Texts.h"

namespace vmx::cli {

// velmorax(1) in roff, in one language.
std::string ManPage(Language language, const std::string& version);

// The bash completion script for velmorax.
std::string BashCompletion();

}  // namespace vmx::cli
