/*
 * Builds the manual page in roff and the bash completion script as strings, both by walking the
 * same rows of commands, options and groups. For the manual, text passes through small helpers
 * that escape it, quote it or refill its paragraphs, and ManPage appends the sections in order.
 * For the completion, BashCompletion first turns the rows into arms of shell case statements, then
 * splices those arms between fixed pieces of script. Escaping happens once, at the point where a
 * text enters the output, so helpers that return plain text leave it to their callers.
 */
#include "cli/Docs.h"

#include <algorithm>
#include <set>

#include "cli/Table.h"

namespace vmx::cli {

namespace {

// The manual page's own words: its section titles and the line for -h of a command.
struct ManWords {
  Words manual, commands, options, exitStatus, environment, files, name, synopsis, description, commandHelp, file;
};

// Filled by position: each pair of English and Japanese must stand in the order in which ManWords
// declares its members, since a swapped pair would still compile.
constexpr ManWords kMan{
    {"User Commands", "ユーザーコマンド"},
    {"COMMANDS", "コマンド"},
    {"OPTIONS", "オプション"},
    {"EXIT STATUS", "終了ステータス"},
    {"ENVIRONMENT", "環境変数"},
    {"FILES", "ファイル"},
    {"NAME", "名前"},
    {"SYNOPSIS", "書式"},
    {"DESCRIPTION", "説明"},
    {"print the command's help and exit", "コマンドの説明を表示して終了"},
    {"FILE", "ファイル"},
};

bool Wide(unsigned char lead) { return lead >= 0xE0; }  // three- and four-byte UTF-8: Japanese here

// Text as roff reads it literally: backslashes and hyphens escaped, a line never starting a request.
std::string Roff(std::string_view text) {
  // The text is taken to begin a line, so a leading period or apostrophe is guarded even if the
  // caller puts it mid-line; the guard has no width and does not show. For example, ".a-b" becomes
  // "\&.a\-b".
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
    lineStart = c == '\n';
  }
  return out;
}

// A paragraph whose lines were broken for the terminal: roff fills it again.
// Between two Japanese characters the break must not become a blank.
std::string Paragraph(std::string_view text) {
  // Works line by line: indentation is removed, because roff breaks the paragraph at a line that
  // begins with a blank, and each line is escaped separately.
  std::string out;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    // Empty lines are dropped, as roff would print them as vertical space.
    if (line.empty()) continue;
    out += Roff(line);
    // the last byte of a Japanese character is a continuation byte; look for the lead
    std::size_t lead = line.size() - 1;
    while (lead > 0 && (static_cast<unsigned char>(line[lead]) & 0xC0) == 0x80) --lead;
    // For a line ending in 説 (E8 AA AC) the search steps back from AC over AA to E8, which is
    // wide; a line ending in ASCII stops at its last byte at once.
    const bool endsWide = Wide(static_cast<unsigned char>(line[lead]));
    const bool nextWide = !text.empty() && Wide(static_cast<unsigned char>(text.front()));
    // A line ending in \c is continued by the next one without the blank that roff otherwise puts
    // at a line break.
    out += endsWide && nextWide ? "\\c\n" : "\n";
  }
  return out;
}

// One argument of a roff macro, blanks included. A double quote inside would end the argument, so
// it becomes \(dq. This comes after Roff, which would otherwise escape the backslash of \(dq
// itself.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : Roff(text)) out += c == '"' ? std::string("\\(dq") : std::string(1, c);
  return out + "\"";
}

// The tag line of an option: names in bold, the value's name in italics. With -o, --out and FILE
// it reads "\fB\-o\fR, \fB\-\-out\fR \fIFILE\fR". The font escapes are added around text already
// escaped, so the result must not go through Roff again.
std::string OptionTag(const OptionSpec& spec, Language language) {
  std::string tag;
  if (spec.shortName) tag += std::string("\\fB\\-") + spec.shortName + "\\fR, ";
  tag += "\\fB" + Roff(spec.longName) + "\\fR";
  if (spec.TakesValue()) tag += " \\fI" + Roff(spec.valueName.In(language)) + "\\fR";
  return tag;
}

// Plain text, not yet escaped: callers pass it through Roff or Quoted. Each part brings its own
// leading blank, so the result can follow a topic directly and is empty when there is nothing to
// show. An option with a value appears by its short name if it has one, a switch by its long name,
// as in " [-o FILE] [--force]".
std::string SynopsisText(const CommandRow& c, Language language) {
  std::string out;
  for (const OptionRow& o : c.options) {
    if (o.spec.id == Opt::Help) continue;
    out += " [";
    if (o.spec.TakesValue() && o.spec.shortName) out += std::string("-") + o.spec.shortName;
    else out += o.spec.longName;
    if (o.spec.TakesValue()) out += std::string(" ") + o.spec.valueName.In(language);
    out += "]";
    if (o.spec.repeatable) out += "...";
  }
  if (!c.operands.Empty()) out += std::string(" ") + c.operands.In(language);
  return out;
}

// After .TP the first line is the tag and what follows is its indented body, so the tag must stay
// on a line of its own. With forCommand, the help option gets the wording for a single command
// instead of the text in its row.
std::string OptionEntries(const std::vector<OptionRow>& options, Language language, bool forCommand) {
  std::string out;
  for (const OptionRow& o : options) {
    out += ".TP\n" + OptionTag(o.spec, language) + "\n";
    out += Paragraph(forCommand && o.spec.id == Opt::Help ? kMan.commandHelp.In(language) : o.help.In(language));
  }
  return out;
}

// The separator goes in only once out holds something, so empty words at the front leave no
// separator behind.
std::string Join(std::span<const std::string> words, const char* separator) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : separator) + w;
  return out;
}

// bash's single quotes around a word.
std::string ShellQuoted(std::string_view s) {
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string ManPage(Language language, const std::string& version) {
  const ProgramWords& p = Program();
  std::string out = ".\\\" velmorax(1), made from the terminal's table of commands and options.\n";
  // The empty third argument is the page's date; left blank, the output depends only on the
  // language, the version and the tables.
  out += ".TH VELMORAX 1 \"\" " + Quoted("velmorax " + version) + " " + Quoted(kMan.manual.In(language)) + "\n";
  // Japanese has no blanks to stretch: lines are filled but not justified.
  if (language == Language::Japanese) out += ".ad l\n";
  // The form "name \- summary" on one line is what whatis and apropos read their entry from.
  out += ".SH " + Quoted(kMan.name.In(language)) + "\nvelmorax \\- " + Roff(p.name.In(language)) + "\n";

  // Each form of the call starts with .br, as roff would otherwise run them together into one
  // filled paragraph.
  out += ".SH " + Quoted(kMan.synopsis.In(language)) + "\n.B velmorax\n";
  out += ".br\n.B velmorax\n.I " + Roff(kMan.file.In(language)) + "\n";
  for (const CommandRow& c : CommandRows()) {
    out += ".br\n.B velmorax " + Roff(c.topic) + "\n";
    // The leading blank of the synopsis is cut off because a roff line beginning with a blank
    // forces a break. A command with neither options to show nor operands adds no line.
    if (const std::string rest = SynopsisText(c, language); !rest.empty()) out += Roff(rest.substr(1)) + "\n";
  }
  // The .BR macro alternates bold and roman, so the two options are bold and the bar between them
  // is not.
  out += ".br\n.B velmorax\n.BR \\-\\-help \" | \" \\-\\-version\n";

  out += ".SH " + Quoted(kMan.description.In(language)) + "\n" + Paragraph(p.description.In(language));
  out += ".PP\n" + Paragraph(p.footer.In(language));

  out += ".SH " + Quoted(kMan.commands.In(language)) + "\n";
  // Groups whose heading is already printed, so that each is introduced once, before its first
  // command.
  std::set<std::string_view> groupsTold;
  for (const CommandRow& c : CommandRows()) {
    const std::string_view group = c.topic.substr(0, c.topic.find(' '));
    // For "request list" the group is "request"; a topic of one word equals its group and is not
    // looked up. The insert stands last in the condition, so it runs only for a group that was
    // found.
    if (const GroupRow* g = group != c.topic ? FindGroupRow(group) : nullptr; g && groupsTold.insert(group).second)
      out += ".SS " + Quoted("velmorax " + std::string(group)) + "\n" + Paragraph(g->description.In(language));
    out += ".SS " + Quoted("velmorax " + std::string(c.topic) + SynopsisText(c, language)) + "\n";
    out += Paragraph(c.description.In(language));
    out += OptionEntries(c.options, language, true);
    // Without .PP the notes would continue the indented body of the last option.
    if (!c.notes.Empty()) out += ".PP\n" + Paragraph(c.notes.In(language));
  }

  out += ".SH " + Quoted(kMan.options.In(language)) + "\n" + OptionEntries(p.options, language, false);

  out += ".SH " + Quoted(kMan.exitStatus.In(language)) + "\n";
  for (const ExitRow& e : ExitRows()) out += ".TP\n.B " + std::to_string(e.code) + "\n" + Paragraph(e.meaning.In(language));
  out += ".SH " + Quoted(kMan.environment.In(language)) + "\n";
  for (const EnvironmentRow& e : EnvironmentRows())
    out += ".TP\n.B " + Roff(e.name) + "\n" + Paragraph(e.meaning.In(language));
  out += ".SH " + Quoted(kMan.files.In(language)) + "\n";
  for (const FileRow& f : FileRows()) out += ".TP\n.I " + Roff(f.path) + "\n" + Paragraph(f.meaning.In(language));
  return out;
}

// Every command adds its arms to three case statements. The script tries them in a fixed order:
// first the value of the option before the cursor, matched on topic and previous word together,
// then option names if the word begins with a hyphen, and last the operands.
std::string BashCompletion() {
  // What the script knows of each topic: its options, which of them take a
  // value and of what kind, and what its operands are.
  std::vector<std::string> topics, valueOptions;
  std::string optionCases, valueCases, operandCases;
  for (const CommandRow& c : CommandRows()) {
    std::vector<std::string> names;
    for (const OptionRow& o : c.options) {
      if (o.spec.shortName) names.push_back(std::string("-") + o.spec.shortName);
      names.push_back(std::string(o.spec.longName));
      if (!o.spec.TakesValue()) continue;
      // Both spellings of an option that takes a value are collected, once each across all
      // commands, so the script can tell an option's value from an operand. A missing short name
      // gives an empty string, which is skipped.
      for (std::string name : {std::string(o.spec.longName), o.spec.shortName ? std::string("-") + o.spec.shortName : ""})
        if (!name.empty() && std::find(valueOptions.begin(), valueOptions.end(), name) == valueOptions.end())
          valueOptions.push_back(name);
      // The arm's pattern has the topic in it because one option name may take different values in
      // different commands: for "send" with --out and -o it is 'send --out'|'send -o'.
      std::string pattern = ShellQuoted(std::string(c.topic) + " " + std::string(o.spec.longName));
      if (o.spec.shortName) pattern += "|" + ShellQuoted(std::string(c.topic) + " -" + o.spec.shortName);
      const char* action = "";
      switch (o.spec.value) {
        case ValueKind::OutPort: action = "_velmorax_ports out"; break;
        case ValueKind::InPort: action = "_velmorax_ports in"; break;
        case ValueKind::Request: action = "_velmorax_requests"; break;
        case ValueKind::IniFile: action = "_velmorax_files ini"; break;
        case ValueKind::FileKind: action = "_velmorax_reply raw mid hex"; break;
        case ValueKind::Selection:
        case ValueKind::Number:
        // The colon does nothing in bash, so no candidates are offered; the return that follows
        // still keeps operands from being suggested in place of the value.
        case ValueKind::None: action = ":"; break;
      }
      valueCases += "        " + pattern + ") " + action + "; return ;;\n";
    }
    // Names are joined by blanks because the script expands $options unquoted and lets the shell
    // split it into words.
    optionCases += "        " + ShellQuoted(c.topic) + ") options=" + ShellQuoted(Join(names, " ")) + " ;;\n";
    const char* operands = "";
    switch (c.operandKind) {
      case OperandKind::None: operands = ":"; break;
      case OperandKind::DumpFiles:
      case OperandKind::DumpFile: operands = "_velmorax_files dump"; break;
      case OperandKind::AnyFile: operands = "_velmorax_files any"; break;
      case OperandKind::SendFiles: operands = "_velmorax_files send"; break;
      case OperandKind::DeviceKind: operands = "_velmorax_device_kind"; break;
    }
    operandCases += "        " + ShellQuoted(c.topic) + ") " + operands + " ;;\n";
    // Only the first word can be completed at the start: "request list" and "request build" both
    // give "request", which is kept once.
    const std::string first(c.topic.substr(0, c.topic.find(' ')));
    if (std::find(topics.begin(), topics.end(), first) == topics.end()) topics.push_back(first);
  }
  std::vector<std::string> groups;
  std::string subcommandCases;
  for (const GroupRow& g : GroupRows()) {
    std::vector<std::string> subs;
    // The blank after the group's name keeps a topic that merely begins with the same letters out
    // of the group; "request list" leaves "list".
    for (const CommandRow& c : CommandRows())
      if (c.topic.starts_with(std::string(g.topic) + " ")) subs.emplace_back(c.topic.substr(g.topic.size() + 1));
    // Joined by line breaks inside one quoted argument, as _velmorax_reply reads one candidate per
    // line.
    subcommandCases += "        " + ShellQuoted(g.topic) + ") _velmorax_reply " + ShellQuoted(Join(subs, "\n")) +
                       "; return ;;\n";
  }
  std::vector<std::string> globals;
  for (const OptionRow& o : Program().options) {
    if (o.spec.shortName) globals.push_back(std::string("-") + o.spec.shortName);
    globals.emplace_back(o.spec.longName);
  }
  // Offered while no command has been typed, and again after "help".
  std::vector<std::string> firstWords = topics;
  firstWords.push_back("help");
  for (const std::string& g : globals) firstWords.push_back(g);

  // Raw text, so backslashes and quotes here are the shell's own. The helper functions use cur,
  // ini and operands without declaring them: they see the locals of _velmorax, which calls them,
  // so those names must stay the same in both places.
  std::string s = R"(# bash completion for velmorax                              -*- shell-script -*-
# Made from the terminal's table of commands and options. Port names and
# numbers come from "velmorax ports", requests from "velmorax request list".

# The candidates on standard input (one a line) that begin with the word
# being completed, quoted for the command line.
_velmorax_reply() {
    local word=${cur//\\/} c q
    word=${word#[\"\']}
    COMPREPLY=()
    while IFS= read -r c; do
        [[ -n $c && $c == "$word"* ]] || continue
        printf -v q '%q' "$c"
        COMPREPLY+=("$q")
    done < <(if (($#)); then printf '%s\n' "$@"; else cat; fi)
}

# $1: out or in. The numbers and names "velmorax ports" lists.
_velmorax_ports() {
    _velmorax_reply < <(command velmorax ports 2>/dev/null |
        while read -r kind number name; do
            [[ $kind == "$1" ]] || continue
            printf '%s\n' "$number" "$name"
        done)
}

# DEVICE/KIND of every request of the bulkreq.ini in use.
_velmorax_requests() {
    local args=(request list)
    [[ -n $ini ]] && args+=(--file "$ini")
    _velmorax_reply < <(command velmorax "${args[@]}" 2>/dev/null |
        while IFS= read -r line; do
            if [[ $line == "  "* ]]; then printf '%s/%s\n' "$device" "${line#  }"
            else device=$line; fi
        done)
}

# request build: the device, then one of its kinds.
_velmorax_device_kind() {
    local args=(request list)
    [[ -n $ini ]] && args+=(--file "$ini")
    local n=${#operands[@]}
    ((n < 2)) || return 0
    _velmorax_reply < <(command velmorax "${args[@]}" 2>/dev/null |
        while IFS= read -r line; do
            if [[ $line == "  "* ]]; then ((n == 1)) && [[ $device == "${operands[0]}" ]] && printf '%s\n' "${line#  }"
            else device=$line; ((n == 0)) && printf '%s\n' "$line"; fi
        done)
}

# $1: dump (System-Exclusive dump files), ini or any; folders always.
_velmorax_files() {
    local f lower
    COMPREPLY=()
    compopt -o filenames 2>/dev/null
    while IFS= read -r f; do
        lower=${f,,}
        if [[ -d $f ]]; then COMPREPLY+=("$f"); continue; fi
        case $1:$lower in
            dump:*.syx | dump:*.blk | dump:*.dmp | ini:*.ini | any:*) COMPREPLY+=("$f") ;;
            send:*.syx | send:*.blk | send:*.dmp | send:*.mid | send:*.txt) COMPREPLY+=("$f") ;;
        esac
    done < <(compgen -f -- "$cur")
}

_velmorax() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev= topic= ini= options= i w
    local operands=()
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # --opt=value: the value is completed as after --opt
    if [[ $cur == = ]]; then prev=${COMP_WORDS[COMP_CWORD - 1]}; cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then prev=${COMP_WORDS[COMP_CWORD - 2]}; fi

    for ((i = 1; i < COMP_CWORD; i++)); do
        w=${COMP_WORDS[i]}
        if [[ -z $topic ]]; then
            [[ $w == -* ]] && continue
            topic=$w
            continue
        fi
        case $topic in
)";
  // A group's name alone is not yet a topic. After "request", the next word that is no option
  // makes it "request list"; the continue keeps that word out of the operands, and the longer
  // topic no longer matches this arm.
  for (const GroupRow& g : GroupRows())
    s += "            " + ShellQuoted(g.topic) + ") [[ $w != -* ]] && topic=\"" + std::string(g.topic) +
         " $w\"; continue ;;\n";
  // A word counts as an operand only if the word before it is neither an option that takes a value
  // nor "=". The names are spliced in as alternatives of one pattern, which needs at least one of
  // them. The word after --file is remembered in ini, so that requests are listed from that file.
  s += R"(        esac
        case $w in
            --file) ini=${COMP_WORDS[i + 1]} ;;
            -*) ;;
            *) case ${COMP_WORDS[i - 1]} in
                   )" + Join(valueOptions, " | ") + R"( | =) ;;
                   *) operands+=("$w") ;;
               esac ;;
        esac
    done

    if [[ -z $topic || $topic == help ]]; then
        _velmorax_reply )" + ShellQuoted(Join(firstWords, "\n")) + R"(
        return
    fi
    case $topic in
)" + subcommandCases + R"(    esac
    case "$topic $prev" in
)" + valueCases + R"(    esac
    case $topic in
)" + optionCases + R"(        *) return ;;
    esac
    if [[ $cur == -* ]]; then
        _velmorax_reply < <(printf '%s\n' $options)
        return
    fi
    case $topic in
)" + operandCases + R"(    esac
}
complete -F _velmorax velmorax
)";
  return s;
}

}  // namespace vmx::cli
