/*
 * Builds the --help texts from the tables of commands, groups, options and exit codes. HelpText
 * picks one of three pages: a command's, a group's or the overview of the whole program. The pages
 * share the same helpers: SynopsisWords yields the pieces of a command line, Wrapped breaks them
 * into lines, and OptionLines sets options and their help in two columns. Widths are counted in
 * terminal columns through DisplayWidth, never in bytes, since Japanese text would otherwise be
 * misaligned.
 */
#include "cli/Help.h"

#include <algorithm>

#include "cli/Table.h"

namespace vmx::cli {

namespace {

constexpr std::size_t kLineWidth = 80;
constexpr std::size_t kSummaryColumn = 29;  // where the overview's command summaries start
constexpr std::size_t kOptionLabelMax = 22; // a longer label gets its help on the next line

}  // namespace

// Decodes UTF-8 without validating it: the lead byte gives the length, and each following byte
// adds six bits. The bytes E3 82 B3 become 3, then 0xC2, then 0x30B3, which lies in a wide range
// and counts two columns. A stray continuation byte counts as one character of one column.
std::size_t DisplayWidth(std::string_view s) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    char32_t c = b;
    std::size_t n = 1;
    if (b >= 0xF0) c = b & 0x07, n = 4;
    else if (b >= 0xE0) c = b & 0x0F, n = 3;
    else if (b >= 0xC0) c = b & 0x1F, n = 2;
    // The bound on i + k keeps a sequence cut off at the end of the text from being read past it.
    for (std::size_t k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    // The range from 0xFF00 stops at 0xFF60 because the half-width katakana after it take one
    // column.
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
    width += wide ? 2 : 1;
  }
  return width;
}

namespace {

std::string Spaces(std::size_t n) { return std::string(n, ' '); }

// Each line of text indented by indent (the first one too); an empty text stays empty.
std::string Indented(std::string_view text, std::size_t indent) {
  std::string out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    out += Spaces(indent);
    out += line;
    out += '\n';
    // A last line without a newline ends here, yet has been given one. A text that ends in a
    // newline leaves the loop by its condition, so no extra blank line appears.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// Words laid out from a start column, wrapped under indent where they would pass the line's end.
std::string Wrapped(const std::vector<std::string>& words, std::size_t column, std::size_t indent) {
  std::string out;
  bool lineStart = true;
  for (const std::string& w : words) {
    const std::size_t width = DisplayWidth(w);
    // column is what the line already holds, and the 1 is the blank before the word. From column
    // 70 a word of 8 ends at 79 and stays; one of 9 reaches 80 and wraps, so the last column is
    // left free. A word too wide for any line is not split.
    if (!lineStart && column + 1 + width >= kLineWidth) {
      out += '\n' + Spaces(indent);
      column = indent;
      lineStart = true;
    }
    if (!lineStart) out += ' ', ++column;
    out += w;
    column += width;
    lineStart = false;
  }
  return out;
}

std::string OptionLabel(const OptionSpec& spec, Language language) {
  // Four blanks match the width of "-o, ", so long names line up whether or not there is a short
  // one.
  std::string label = spec.shortName ? std::string("-") + spec.shortName + ", " : "    ";
  label += spec.longName;
  if (spec.TakesValue()) label += std::string(" ") + spec.valueName.In(language);
  return label;
}

// The pieces of a command's synopsis after its name: its options, then its operands.
std::vector<std::string> SynopsisWords(const CommandRow& c, Language language) {
  std::vector<std::string> words;
  for (const OptionRow& o : c.options) {
    // Left out of the synopsis only; OptionLines still lists it.
    if (o.spec.id == Opt::Help) continue;
    std::string w = "[";
    // An option with a value is shown by its short name if it has one, a plain switch by its long
    // name.
    if (o.spec.TakesValue() && o.spec.shortName) w += std::string("-") + o.spec.shortName;
    else w += o.spec.longName;
    if (o.spec.TakesValue()) w += std::string(" ") + o.spec.valueName.In(language);
    w += "]";
    if (o.spec.repeatable) w += "...";
    words.push_back(w);
  }
  if (!c.operands.Empty()) words.push_back(c.operands.In(language));
  return words;
}

// "velmorax send [-o N] ... FILE..." starting at column, continued under the command's first operand.
std::string Synopsis(const CommandRow& c, Language language, std::size_t column) {
  // Program and command form a single word, so that no line break can part them and their width
  // sets the indent. Started at column 7, "velmorax send" is 13 wide and continuation lines begin
  // at column 21.
  std::vector<std::string> words = {"velmorax " + std::string(c.topic)};
  for (std::string& w : SynopsisWords(c, language)) words.push_back(std::move(w));
  return Wrapped(words, column, column + DisplayWidth(words[0]) + 1);
}

std::string UsageLine(const CommandRow& c, Language language) {
  const std::string word = std::string(Program().usageWord.In(language)) + " ";
  return word + Synopsis(c, language, DisplayWidth(word)) + "\n";
}

std::string OptionLines(const std::vector<OptionRow>& options, Language language) {
  std::size_t widest = 0;
  for (const OptionRow& o : options) {
    const std::size_t w = DisplayWidth(OptionLabel(o.spec, language));
    // Labels over the limit don't widen the column for all the others.
    if (w <= kOptionLabelMax) widest = std::max(widest, w);
  }
  const std::size_t column = 2 + widest + 2;
  std::string out;
  auto add = [&](const OptionRow& o) {
    const std::string label = "  " + OptionLabel(o.spec, language);
    std::string_view help = o.help.In(language);
    const std::size_t firstEnd = help.find('\n');
    const std::string_view first = help.substr(0, firstEnd);
    // With a widest label of 18 the column is 22: that label takes 2 + 18 and leaves two blanks
    // before its help. A label of 23 needs 27, so its help starts on the next line.
    if (DisplayWidth(label) + 2 > column) out += label + "\n" + Spaces(column);
    else out += label + Spaces(column - DisplayWidth(label));
    out += std::string(first) + "\n";
    if (firstEnd != std::string_view::npos) out += Indented(help.substr(firstEnd + 1), column);
  };
  for (const OptionRow& o : options) add(o);
  return out;
}

std::string ExitLine(Language language) {
  const ProgramWords& p = Program();
  std::string line = std::string(p.exitTitle.In(language)) + " ";
  bool first = true;
  for (const ExitRow& e : ExitRows()) {
    if (!first) line += p.exitSeparator.In(language);
    line += std::to_string(e.code) + " " + e.meaning.In(language);
    first = false;
  }
  line += p.exitEnd.In(language);
  // Wrapped at its blanks, so that more codes never push it past the line's end.
  std::vector<std::string> words;
  for (std::size_t from = 0, blank; from < line.size(); from = blank + 1) {
    // At the last word find gives npos, which min turns into the line's length; from then passes
    // the end and the loop stops.
    blank = std::min(line.find(' ', from), line.size());
    words.push_back(line.substr(from, blank - from));
  }
  return Wrapped(words, 0, 0) + "\n";
}

std::string Overview(Language language) {
  const ProgramWords& p = Program();
  std::string out = std::string(p.usageWord.In(language)) + " velmorax " + p.usage.In(language) + "\n";
  out += p.description.In(language);
  out += std::string("\n") + p.commandsTitle.In(language) + "\n";
  for (const CommandRow& c : CommandRows()) {
    std::vector<std::string> words = {std::string(c.topic)};
    for (std::string& w : SynopsisWords(c, language)) words.push_back(std::move(w));
    const std::string synopsis = "  " + Wrapped(words, 2, 2 + DisplayWidth(words[0]) + 1);
    const std::size_t lastLine = synopsis.rfind('\n');
    // Only the last line of a wrapped synopsis decides whether the summary still fits beside it.
    const std::size_t lastWidth = DisplayWidth(synopsis.substr(lastLine == std::string::npos ? 0 : lastLine + 1));
    out += synopsis;
    // At least two blanks must remain: a width of 27 is padded to 29, while 28 sends the summary
    // to the next line.
    if (lastWidth + 1 < kSummaryColumn) out += Spaces(kSummaryColumn - lastWidth);
    else out += "\n" + Spaces(kSummaryColumn);
    out += std::string(c.summary.In(language)) + "\n";
  }
  out += "\n" + OptionLines(p.options, language) + "\n";
  out += p.footer.In(language);
  out += ExitLine(language);
  return out;
}

std::string CommandHelp(const CommandRow& c, Language language) {
  std::string out = UsageLine(c, language);
  out += c.description.In(language);
  out += "\n" + OptionLines(c.options, language);
  if (!c.notes.Empty()) out += "\n" + Indented(c.notes.In(language), 2);
  return out;
}

std::string GroupHelp(const GroupRow& g, Language language) {
  const std::string word = std::string(Program().usageWord.In(language)) + " ";
  std::string out;
  for (const CommandRow& c : CommandRows()) {
    // The added blank keeps out the group's own name and longer words that merely begin with it:
    // "request " matches "request build", but not "request".
    if (!c.topic.starts_with(std::string(g.topic) + " ")) continue;
    // The usage word stands on the first row only; later rows are padded to its width so the
    // commands line up.
    out += (out.empty() ? word : Spaces(DisplayWidth(word))) + Synopsis(c, language, DisplayWidth(word)) + "\n";
  }
  return out + g.description.In(language);
}

}  // namespace

// A name that is both a command and a group gets the command's page. An unknown topic is no error:
// it gets the overview, as an empty one does.
std::string HelpText(const std::string& topic, Language language) {
  if (const CommandRow* c = FindCommandRow(topic)) return CommandHelp(*c, language);
  if (const GroupRow* g = FindGroupRow(topic)) return GroupHelp(*g, language);
  return Overview(language);
}

}  // namespace vmx::cli
