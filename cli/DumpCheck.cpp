/*
 * Collects a dump's problem lines in one pass, prints them with a summary only if the tally is not
 * sound, and returns the tally either way, leaving the decision to the caller.
 */
#include "cli/DumpCheck.h"

#include <vector>

#include "cli/CliCatalogue.h"

namespace vmx::cli {

namespace {
constexpr std::size_t kProblemLines = 5;
}  // namespace

dump::Tally TellDamage(const std::string& label, std::span<const BYTE> bytes, const MessageRecord& row, const Io& io) {
  const bool japanese = io.language == Language::Japanese;
  std::vector<std::string> lines;
  std::uint64_t more = 0;
  // Past kProblemLines, problems are only counted: eight give five lines and a remainder of three.
  const dump::Tally tally = dump::InspectProblems(bytes, [&](std::uint64_t index, const dump::Item& item, const dump::Description& d) {
    if (lines.size() < kProblemLines) lines.push_back(dump::ItemLine(index, item, d, japanese));
    else ++more;
  });
  if (tally.Sound()) return tally;
  for (const std::string& line : lines) io.Error(label + ": " + line);
  if (more) io.Error(cli_msg::kMoreProblems, {label, std::to_string(more)});
  io.Error(row, {label, dump::SummaryLine(tally, japanese)});
  return tally;
}

}  // namespace vmx::cli
