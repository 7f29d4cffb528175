#include "cli/Args.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <string_view>

#include "cli/CliCatalogue.h"

namespace vmx::cli {

namespace {

enum class Opt { Help, Out, In, Interval, Request, Param, Idle, Timeout, Force, File };

struct OptSpec {
  std::string_view longName;
  char shortName;  // 0: none
  bool takesValue;
  Opt id;
};

constexpr OptSpec kHelp{"--help", 'h', false, Opt::Help};
constexpr OptSpec kOut{"--out", 'o', true, Opt::Out};
constexpr OptSpec kIn{"--in", 'i', true, Opt::In};
constexpr OptSpec kInterval{"--interval", 0, true, Opt::Interval};
constexpr OptSpec kRequest{"--request", 0, true, Opt::Request};
constexpr OptSpec kParam{"--param", 0, true, Opt::Param};
constexpr OptSpec kIdle{"--idle", 0, true, Opt::Idle};
constexpr OptSpec kTimeout{"--timeout", 0, true, Opt::Timeout};
constexpr OptSpec kForce{"--force", 'f', false, Opt::Force};
constexpr OptSpec kFile{"--file", 0, true, Opt::File};

struct CommandSpec {
  std::string_view topic;
  Command command;
  std::vector<OptSpec> options;
};

const std::vector<CommandSpec>& Commands() {
  static const std::vector<CommandSpec> commands = {
      {"ports", Command::Ports, {kHelp}},
      {"send", Command::Send, {kHelp, kOut, kInterval}},
      {"receive", Command::Receive, {kHelp, kIn, kOut, kRequest, kParam, kIdle, kTimeout, kForce, kFile}},
      {"request list", Command::RequestList, {kHelp, kFile}},
      {"request build", Command::RequestBuild, {kHelp, kFile}},
      {"hexdump", Command::HexDump, {kHelp}},
  };
  return commands;
}

const CommandSpec* FindCommand(std::string_view topic) {
  for (const CommandSpec& c : Commands())
    if (c.topic == topic) return &c;
  return nullptr;
}

bool IsHelp(std::string_view a) { return a == "-h" || a == "--help"; }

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

std::optional<unsigned> ParseMilliseconds(const std::string& s) {
  if (!AllDigits(s) || s.size() > 7) return std::nullopt;
  unsigned long v = std::strtoul(s.c_str(), nullptr, 10);
  if (v > 600000) return std::nullopt;  // ten minutes between two messages is a mistake
  return static_cast<unsigned>(v);
}

// Seconds as a plain decimal ("2", "0.5"), more than 0.
std::optional<double> ParseSeconds(const std::string& s) {
  int digits = 0, dots = 0;
  for (char c : s) {
    if (c >= '0' && c <= '9') ++digits;
    else if (c == '.' && dots == 0) ++dots;
    else return std::nullopt;
  }
  if (digits == 0 || s.size() > 12) return std::nullopt;
  double v = std::strtod(s.c_str(), nullptr);
  if (!std::isfinite(v) || v <= 0 || v > 1e6) return std::nullopt;
  return v;
}

UsageError Error(const MessageRecord& row, std::vector<std::string> values, std::string topic) {
  return UsageError{&row, std::move(values), std::move(topic)};
}

}  // namespace

std::optional<int> ParseParameterValue(const std::string& text) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (!AllDigits(s) || s.size() > 5) return std::nullopt;
  long v = std::strtol(std::string(s).c_str(), nullptr, 10);
  if (negative) v = -v;
  if (v < -32768 || v > 32767) return std::nullopt;
  return static_cast<int>(v);
}

ParseResult ParseArguments(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  if (args.empty() || IsHelp(args[0])) {
    o.command = Command::Help;
    return result;
  }
  if (args[0] == "--version") {
    o.command = Command::Version;
    if (args.size() > 1) result.error = Error(cli_msg::kExtraArgument, {args[1]}, "");
    return result;
  }

  // The command word, and for request its subcommand.
  std::string topic = args[0];
  std::size_t first = 1;
  if (topic == "help") {
    o.command = Command::Help;
    std::string wanted;
    for (std::size_t i = 1; i < args.size(); ++i) wanted += (wanted.empty() ? "" : " ") + args[i];
    if (!wanted.empty() && wanted != "request" && !FindCommand(wanted))
      result.error = Error(cli_msg::kUnknownCommand, {wanted}, "");
    o.helpTopic = wanted;
    return result;
  }
  if (topic == "request") {
    if (args.size() < 2 || IsHelp(args[1])) {
      o.command = Command::Help;
      o.helpTopic = "request";
      if (args.size() < 2) result.error = Error(cli_msg::kRequestSub, {}, "request ");
      return result;
    }
    if (args[1] != "list" && args[1] != "build") {
      result.error = Error(cli_msg::kRequestSub, {}, "request ");
      return result;
    }
    topic += " " + args[1];
    first = 2;
  }
  const CommandSpec* spec = FindCommand(topic);
  if (!spec) {
    result.error = args[0].starts_with("-") ? Error(cli_msg::kUnknownOption, {args[0]}, "")
                                            : Error(cli_msg::kUnknownCommand, {args[0]}, "");
    return result;
  }
  o.command = spec->command;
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
    if (optionsEnded || a == "-" || !a.starts_with("-") ||
        (spec->command == Command::RequestBuild && IsNegativeNumber(a))) {
      o.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }

    const OptSpec* opt = nullptr;
    std::optional<std::string> value;
    std::string name = a;
    if (a.starts_with("--")) {
      std::size_t eq = a.find('=');
      name = a.substr(0, eq);
      if (eq != std::string::npos) value = a.substr(eq + 1);
      for (const OptSpec& s : spec->options)
        if (s.longName == name) opt = &s;
      if (opt && !opt->takesValue && value) opt = nullptr, name = a;
    } else {
      name = a.substr(0, 2);
      for (const OptSpec& s : spec->options)
        if (s.shortName && s.shortName == a[1]) opt = &s;
      if (a.size() > 2) {
        if (opt && opt->takesValue) value = a.substr(2);
        else opt = nullptr, name = a;
      }
    }
    if (!opt) {
      result.error = Error(cli_msg::kUnknownOption, {name}, hint);
      return result;
    }
    if (opt->takesValue && !value) {
      if (i + 1 >= args.size()) {
        result.error = Error(cli_msg::kMissingValue, {name}, hint);
        return result;
      }
      value = args[++i];
    }
    if (opt->id != Opt::Param && !seen.insert(opt->id).second) {
      result.error = Error(cli_msg::kOptionTwice, {std::string(opt->longName)}, hint);
      return result;
    }

    auto bad = [&] { result.error = Error(cli_msg::kBadNumber, {std::string(opt->longName), *value}, hint); };
    switch (opt->id) {
      case Opt::Help: break;  // handled above
      case Opt::Out: o.out = *value; break;
      case Opt::In: o.in = *value; break;
      case Opt::Interval:
        if (auto ms = ParseMilliseconds(*value)) o.intervalMs = *ms;
        else bad();
        break;
      case Opt::Idle:
        if (auto s = ParseSeconds(*value)) o.idleSeconds = *s;
        else bad();
        break;
      case Opt::Timeout:
        if (auto s = ParseSeconds(*value)) o.timeoutSeconds = *s;
        else bad();
        break;
      case Opt::Request:
        if (value->find('/') == std::string::npos) result.error = Error(cli_msg::kBadRequestSpec, {*value}, hint);
        else o.request = *value;
        break;
      case Opt::Param: o.values.push_back(*value); break;
      case Opt::Force: o.force = true; break;
      case Opt::File: o.iniFile = *value; break;
    }
    if (result.error) return result;
  }

  switch (o.command) {
    case Command::Ports:
    case Command::RequestList:
      if (!o.operands.empty()) result.error = Error(cli_msg::kExtraArgument, {o.operands[0]}, hint);
      break;
    case Command::Send:
      if (o.operands.empty()) result.error = Error(cli_msg::kNoFile, {}, hint);
      break;
    case Command::HexDump:
      if (o.operands.empty()) result.error = Error(cli_msg::kNoFile, {}, hint);
      else if (o.operands.size() > 1) result.error = Error(cli_msg::kExtraArgument, {o.operands[1]}, hint);
      break;
    case Command::Receive:
      if (o.operands.empty()) result.error = Error(cli_msg::kNoFile, {}, hint);
      else if (o.operands.size() > 1) result.error = Error(cli_msg::kExtraArgument, {o.operands[1]}, hint);
      else if (!o.values.empty() && !o.request) result.error = Error(cli_msg::kParamWithoutRequest, {}, hint);
      break;
    case Command::RequestBuild:
      if (o.operands.size() < 2) {
        result.error = Error(cli_msg::kMissingDeviceKind, {}, hint);
      } else {
        o.values.assign(o.operands.begin() + 2, o.operands.end());
        o.operands.resize(2);
      }
      break;
    default: break;
  }
  return result;
}

}  // namespace vmx::cli
