// The command line, parsed: which command, its options and operands, or the
// usage error that stops it (exit 2).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dump/Selection.h"
#include "status/StatusRecord.h"

namespace vmx::cli {

enum class Command { Help, Version, Ports, Send, Receive, RequestList, RequestBuild, HexDump, Info, Convert };

struct Options {
  Command command = Command::Help;
  std::string helpTopic;  // "", "ports", "send", "receive", "request", "request list", "request build", "hexdump"

  std::optional<std::string> out;  // a port: its number or its name as `ports` prints it
  std::optional<std::string> in;
  std::optional<unsigned> intervalMs;    // over [Send] Interval of the settings file
  std::optional<std::uint32_t> rate;     // over [Send] Rate; 0: unpaced
  std::optional<double> idleSeconds;
  std::optional<double> timeoutSeconds;
  bool force = false;
  bool check = false;  // send: refuse a dump with a checksum error or a framing fault
  bool names = false;  // info: the patch names too
  bool json = false;   // info: JSON for scripts
  // --only: the messages picked, by their numbers in velmorax info.
  std::optional<dump::Selection> only;
  // convert: the kind of file to write (--to), else told by its name.
  enum class FileKind { Raw, Midi, Hex };
  std::optional<FileKind> to;
  bool each = false;  // convert: one file per message
  std::optional<std::string> request;  // DEVICE/KIND as given
  std::optional<std::string> iniFile;
  std::vector<std::string> values;     // parameter values as given, in token order
  std::vector<std::string> operands;   // send: files; receive, hexdump: the file; build: device, kind
};

struct UsageError {
  const MessageRecord* row = nullptr;
  std::vector<std::string> values;  // what Format fills in
  std::string topic;                // the command whose help the hint names
  std::optional<TwinText> text;     // in place of row: a text already made
};

struct ParseResult {
  Options options;
  std::optional<UsageError> error;
};

// args: argv[1..]; the program name is not part of them.
ParseResult ParseArguments(const std::vector<std::string>& args);

// --to's words: raw, mid, hex.
std::optional<Options::FileKind> ParseFileKind(const std::string& text);

// A parameter value as the parameter dialog reads one: a signed 16-bit
// decimal number, optional sign, nothing else.
std::optional<int> ParseParameterValue(const std::string& text);

}  // namespace vmx::cli
