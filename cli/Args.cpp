/*
 * Turns the words after the program name into an Options record or a usage error, and stops at the
 * first fault it meets. ParseArguments first has ParseCommandWords settle the command, whose row
 * lists the options MatchOption may find. It then looks ahead for a help option, walks the words
 * once, handing options to ApplyOption and keeping the rest as operands, and has CheckOperands
 * look at those last. The ParseResult is filled in place on the way, so after an error its options
 * may be only partly set and the caller has to look at error first.
 */
#include "cli/Args.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <string_view>

#include "cli/CliCatalogue.h"
#include "cli/Table.h"
#include "midi/SendSettings.h"

namespace vmx::cli {

namespace {

bool IsHelp(std::string_view a) { return a == "-h" || a == "--help"; }

// Lets request build take -5 as a parameter value where another command would look for an option.
// A lone "-" is too short to count, and "-5x" fails on the x.
bool IsNegativeNumber(std::string_view a) {
  if (a.size() < 2 || a[0] != '-') return false;
  for (char c : a.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Seconds as a plain decimal ("2", "0.5"), more than 0.
std::optional<double> ParseSeconds(const std::string& s) {
  int digits = 0, dots = 0;
  for (char c : s) {
    if (c >= '0' && c <= '9') ++digits;
    else if (c == '.' && dots == 0) ++dots;
    else return std::nullopt;
  }
  // The loop lets "" and "." through, having no wrong character in them; the digit count stops
  // them here. ".5" and "2." pass.
  if (digits == 0 || s.size() > 12) return std::nullopt;
  double v = std::strtod(s.c_str(), nullptr);
  if (!std::isfinite(v) || v <= 0 || v > 1e6) return std::nullopt;
  return v;
}

// Keeps only the address of row, so the row must outlive the result; the cli_msg constants do.
UsageError Error(const MessageRecord& row, std::vector<std::string> values, std::string topic) {
  return UsageError{&row, std::move(values), std::move(topic), std::nullopt};
}

}  // namespace

std::optional<int> ParseParameterValue(const std::string& text) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // At most five digits may follow the sign, leading zeros included: "000001" is refused, and
  // strtol never sees more than 99999, which fits any long.
  if (!AllDigits(s) || s.size() > 5) return std::nullopt;
  long v = std::strtol(std::string(s).c_str(), nullptr, 10);
  if (negative) v = -v;
  // Tested after the sign is applied, because the range is lopsided: "-32768" passes and "32768"
  // does not.
  if (v < -32768 || v > 32767) return std::nullopt;
  return static_cast<int>(v);
}

namespace {

// The command word and, for request, its subcommand. Sets first to the first
// argument after them. Null when the line is settled here (help, version or
// an error).
const CommandRow* ParseCommandWords(const std::vector<std::string>& args, ParseResult& result, std::size_t& first) {
  Options& o = result.options;
  if (args.empty() || IsHelp(args[0])) {
    o.command = Command::Help;
    return nullptr;
  }
  if (args[0] == "--version") {
    o.command = Command::Version;
    if (args.size() > 1) result.error = Error(cli_msg::kExtraArgument, {args[1]}, "");
    return nullptr;
  }
  std::string topic = args[0];
  first = 1;
  if (topic == "help") {
    o.command = Command::Help;
    std::string wanted;
    for (std::size_t i = 1; i < args.size(); ++i) wanted += (wanted.empty() ? "" : " ") + args[i];
    if (!wanted.empty() && !FindGroupRow(wanted) && !FindCommandRow(wanted))
      result.error = Error(cli_msg::kUnknownCommand, {wanted}, "");
    o.helpTopic = wanted;
    return nullptr;
  }
  if (FindGroupRow(topic)) {
    const bool known = args.size() >= 2 && FindCommandRow(topic + " " + args[1]);
    if (args.size() < 2 || IsHelp(args[1])) {
      o.command = Command::Help;
      o.helpTopic = topic;
      // A group word alone is a mistake, while the same word with --help is a plain request for
      // help, though both set Command::Help.
      if (args.size() < 2) result.error = Error(cli_msg::kRequestSub, {}, topic + " ");
      return nullptr;
    }
    if (!known) {
      result.error = Error(cli_msg::kRequestSub, {}, topic + " ");
      return nullptr;
    }
    topic += " " + args[1];
    first = 2;
  }
  const CommandRow* row = FindCommandRow(topic);
  if (!row) {
    result.error = args[0].starts_with("-") ? Error(cli_msg::kUnknownOption, {args[0]}, "")
                                            : Error(cli_msg::kUnknownCommand, {args[0]}, "");
    return nullptr;
  }
  o.command = row->command;
  return row;
}

// The option a word names, with the value it carries in itself ("--out=3", "-o3").
// Null when the command has no such option; name is then what to call it.
const OptionSpec* MatchOption(const CommandRow& row, const std::string& a, std::string& name,
                              std::optional<std::string>& value) {
  const OptionSpec* opt = nullptr;
  name = a;
  if (a.starts_with("--")) {
    const std::size_t eq = a.find('=');
    name = a.substr(0, eq);
    // The split is at the first "=", so "--out=a=b" carries "a=b", and "--out=" carries an empty
    // value, which is not the same as none: the next word is then left alone.
    if (eq != std::string::npos) value = a.substr(eq + 1);
    for (const OptionRow& r : row.options)
      if (r.spec.longName == name) opt = &r.spec;
    // A flag given a value, such as "--force=1", counts as unknown, and name goes back to the
    // whole word so that the message shows what was typed.
    if (opt && !opt->TakesValue() && value) opt = nullptr, name = a;
  } else {
    name = a.substr(0, 2);
    // Reading a[1] relies on the caller having taken "-" out as an operand; a word that gets here
    // has at least two characters.
    for (const OptionRow& r : row.options)
      if (r.spec.shortName && r.spec.shortName == a[1]) opt = &r.spec;
    if (a.size() > 2) {
      if (opt && opt->TakesValue()) value = a.substr(2);
      else opt = nullptr, name = a;
    }
  }
  return opt;
}

// Stores an option's value in the options; a value it refuses is the error.
std::optional<UsageError> ApplyOption(const OptionSpec& opt, const std::optional<std::string>& value, Options& o,
                                      const std::string& hint) {
  // Dereferences value, so it serves only options that take one; ParseArguments has filled value
  // for those before the call.
  auto bad = [&] { return Error(cli_msg::kBadNumber, {std::string(opt.longName), *value}, hint); };
  switch (opt.id) {
    case Opt::Help:
    case Opt::Version: break;  // handled before the options
    case Opt::Out: o.out = *value; break;
    case Opt::In: o.in = *value; break;
    case Opt::Interval:
      if (auto ms = ParseSendInterval(*value)) o.intervalMs = *ms;
      else return bad();
      break;
    case Opt::Rate:
      if (auto rate = ParseSendRate(*value)) o.rate = *rate;
      else return bad();
      break;
    case Opt::Idle:
      if (auto s = ParseSeconds(*value)) o.idleSeconds = *s;
      else return bad();
      break;
    case Opt::Timeout:
      if (auto s = ParseSeconds(*value)) o.timeoutSeconds = *s;
      else return bad();
      break;
    case Opt::Request:
      if (value->find('/') == std::string::npos) return Error(cli_msg::kBadRequestSpec, {*value}, hint);
      o.request = *value;
      break;
    case Opt::Param: o.values.push_back(*value); break;
    case Opt::Force: o.force = true; break;
    case Opt::File: o.iniFile = *value; break;
    case Opt::Check: o.check = true; break;
    case Opt::Names: o.names = true; break;
    case Opt::Json: o.json = true; break;
    case Opt::Only: {
      dump::Selection selection;
      dump::SelectionError error;
      // The selection parser's failure has its own text, so the error goes back with text set and
      // row null, and Run prints text when it is there.
      if (!dump::ParseSelection(*value, selection, error)) {
        UsageError e;
        e.text = dump::SelectionErrorTwin(*value, error);
        e.topic = hint;
        return e;
      }
      o.only = std::move(selection);
      break;
    }
    case Opt::To:
      if (auto kind = ParseFileKind(*value)) o.to = *kind;
      else return bad();
      break;
    case Opt::Each: o.each = true; break;
  }
  return std::nullopt;
}

// The operands each command wants, once the options are read.
std::optional<UsageError> CheckOperands(Options& o, const std::string& hint) {
  switch (o.command) {
    case Command::Ports:
    case Command::RequestList:
      if (!o.operands.empty()) return Error(cli_msg::kExtraArgument, {o.operands[0]}, hint);
      break;
    case Command::Send:
    case Command::Info:
      if (o.operands.empty()) return Error(cli_msg::kNoFile, {}, hint);
      break;
    case Command::HexDump:
      if (o.operands.empty()) return Error(cli_msg::kNoFile, {}, hint);
      if (o.operands.size() > 1) return Error(cli_msg::kExtraArgument, {o.operands[1]}, hint);
      break;
    case Command::Receive:
      if (o.operands.empty()) return Error(cli_msg::kNoFile, {}, hint);
      if (o.operands.size() > 1) return Error(cli_msg::kExtraArgument, {o.operands[1]}, hint);
      // Possible only now that the whole line is read, since --param may stand before --request.
      if (!o.values.empty() && !o.request) return Error(cli_msg::kParamWithoutRequest, {}, hint);
      break;
    case Command::Convert:
      if (o.operands.size() < 2) return Error(cli_msg::kConvertOperands, {}, hint);
      if (o.operands.size() > 2) return Error(cli_msg::kExtraArgument, {o.operands[2]}, hint);
      break;
    case Command::RequestBuild:
      if (o.operands.size() < 2) return Error(cli_msg::kMissingDeviceKind, {}, hint);
      // Copy first, then cut: the words past the second are the parameter values, and resize would
      // destroy them. DEVICE KIND 1 -2 ends as operands DEVICE, KIND and values 1, -2.
      o.values.assign(o.operands.begin() + 2, o.operands.end());
      o.operands.resize(2);
      break;
    default: break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Options::FileKind> ParseFileKind(const std::string& text) {
  if (text == "raw") return Options::FileKind::Raw;
  if (text == "mid") return Options::FileKind::Midi;
  if (text == "hex") return Options::FileKind::Hex;
  return std::nullopt;
}

ParseResult ParseArguments(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  std::size_t first = 0;
  const CommandRow* row = ParseCommandWords(args, result, first);
  if (!row) return result;
  const std::string topic(row->topic);
  // The space belongs to the hint, which kSeeHelp sets directly before --help: "send " gives
  // "velmorax send --help".
  const std::string hint = topic + " ";

  // --help anywhere before "--" wins over everything else on the line.
  for (std::size_t i = first; i < args.size() && args[i] != "--"; ++i) {
    if (IsHelp(args[i])) {
      o.command = Command::Help;
      o.helpTopic = topic;
      return result;
    }
  }

  std::set<Opt> seen;
  bool optionsEnded = false;
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    // These tests come before any option matching: after "--" even "-x" is an operand, "-" alone
    // is one too, and only request build gets to keep "-5".
    if (optionsEnded || a == "-" || !a.starts_with("-") ||
        (row->command == Command::RequestBuild && IsNegativeNumber(a))) {
      o.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name;
    std::optional<std::string> value;
    const OptionSpec* opt = MatchOption(*row, a, name, value);
    if (!opt) {
      result.error = Error(cli_msg::kUnknownOption, {name}, hint);
      return result;
    }
    if (opt->TakesValue() && !value) {
      if (i + 1 >= args.size()) {
        result.error = Error(cli_msg::kMissingValue, {name}, hint);
        return result;
      }
      // The next word is taken whatever it looks like, so -o --force stores "--force" as the port.
      value = args[++i];
    }
    // Keyed by id, not by spelling, so "-o 1 --out=2" is caught as a repeat. Repeatable options
    // are never put in the set.
    if (!opt->repeatable && !seen.insert(opt->id).second) {
      result.error = Error(cli_msg::kOptionTwice, {std::string(opt->longName)}, hint);
      return result;
    }
    if ((result.error = ApplyOption(*opt, value, o, hint))) return result;
  }
  result.error = CheckOperands(o, hint);
  return result;
}

}  // namespace vmx::cli
