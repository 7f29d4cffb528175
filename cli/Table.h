// The terminal's words: every command and option with its help line in
// English and Japanese. The parser reads this table, and the help texts, the
// manual page and the shell completion are made from it, so none of them can
// name an option another does not know.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "cli/Args.h"
#include "cli/Texts.h"

namespace vmx::cli {

// One text in both languages.
struct Words {
  const char* en = "";
  const char* ja = "";
  const char* In(Language language) const { return language == Language::Japanese ? ja : en; }
  bool Empty() const { return !en || !*en; }
};

enum class Opt { Help, Version, Out, In, Interval, Rate, Request, Param, Idle, Timeout, Force, File, Check, Names, Json, Only, To, Each };

// What an option's value is, for the completion.
enum class ValueKind { None, OutPort, InPort, Number, Request, IniFile, Selection, FileKind };

struct OptionSpec {
  Opt id;
  std::string_view longName;  // "--out"
  char shortName;             // 'o'; 0: none
  ValueKind value;            // None: the option takes no value
  Words valueName;            // "N", "DEVICE/KIND"
  bool repeatable = false;    // may be given more than once, each value kept
  bool TakesValue() const { return value != ValueKind::None; }
};

// An option as one command takes it: its help line belongs to the command.
struct OptionRow {
  OptionSpec spec;
  Words help;  // lines after the first are indented under it
};

// What a command's operands are, for the completion.
enum class OperandKind { None, DumpFiles, DumpFile, AnyFile, DeviceKind, SendFiles };

struct CommandRow {
  std::string_view topic;  // "send", "request list"
  Command command;
  Words operands;        // "FILE..." as the synopsis shows them
  OperandKind operandKind;
  Words summary;         // its line in the whole program's help
  Words description;     // the paragraph of its own help, lines ending in '\n'
  std::vector<OptionRow> options;  // in the order the help lists them
  Words notes = {};      // said after the options
};

// A topic of help that groups commands ("request").
struct GroupRow {
  std::string_view topic;
  Words description;
};

struct ExitRow {
  int code;
  Words meaning;
};

struct EnvironmentRow {
  const char* name;
  Words meaning;
};

struct FileRow {
  const char* path;
  Words meaning;
};

// The whole program.
struct ProgramWords {
  Words name;         // the manual page's line under NAME
  Words usageWord;    // "Usage:"
  Words usage;        // what follows "Usage: velmorax"
  Words description;
  Words commandsTitle;
  std::vector<OptionRow> options;  // --help and --version
  Words footer;       // the overview's closing lines, the exit status excluded
  Words exitTitle;    // "Exit status:"
  Words exitSeparator;
  Words exitEnd;
};

const std::vector<CommandRow>& CommandRows();
const CommandRow* FindCommandRow(std::string_view topic);
std::span<const GroupRow> GroupRows();
const GroupRow* FindGroupRow(std::string_view topic);
std::span<const ExitRow> ExitRows();
std::span<const EnvironmentRow> EnvironmentRows();
std::span<const FileRow> FileRows();
const ProgramWords& Program();

}  // namespace vmx::cli
