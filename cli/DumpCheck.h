// A dump looked into before it is sent or saved: its problem lines (the
// first few) and its summary, for the terminal commands.
#pragma once

#include <span>
#include <string>

#include "cli/Commands.h"
#include "dump/Report.h"

namespace vmx::cli {

// Prints nothing for a sound dump. Otherwise the first problem lines, each
// after "label: ", then row filled with the label and the summary line.
dump::Tally TellDamage(const std::string& label, std::span<const BYTE> bytes, const MessageRecord& row, const Io& io);

}  // namespace vmx::cli
