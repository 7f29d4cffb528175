#include "cli/Cli.h"

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "cli/CliCatalogue.h"
#include "cli/Commands.h"
#include "cli/Help.h"
#include "cli/Table.h"
#include "framework/core/File.h"
#include "midi/MidiCatalogue.h"
#include "midi/SendSettings.h"
#include "platform/Profile.h"
#include "platform/Task.h"
#include "platform/midi/MidiTesting.h"
#include "platform/midi/ServerWait.h"
#include "status/StatusCatalogue.h"

#ifndef VMX_VERSION
#error "cli/CMakeLists.txt gives the version"
#endif

namespace vmx::cli {

namespace {

int RunCommand(const Options& o, const Io& io) {
  switch (o.command) {
    case Command::Help:
      std::fputs(HelpText(o.helpTopic, io.language).c_str(), io.out);
      return io.FlushOut();
    case Command::Version:
      std::fprintf(io.out, "%s\n", Format(cli_msg::kVersion, io.language, {VMX_VERSION}).c_str());
      return io.FlushOut();
    case Command::Ports: return RunPorts(o, io);
    case Command::Send: return RunSend(o, io);
    case Command::Receive: {
      // Its request goes out at the pace SEND keeps.
      const ScopedSendRate pace(ResolveSendSettings(SettingsFilePath()));
      return RunReceive(o, io);
    }
    case Command::RequestList: return RunRequestList(o, io);
    case Command::RequestBuild: return RunRequestBuild(o, io);
    case Command::HexDump: return RunHexDump(o, io);
    case Command::Info: return RunInfo(o, io);
    case Command::Convert: return RunConvert(o, io);
  }
  return kExitFailure;
}

const char* CommandWord(Command c) {
  switch (c) {
    case Command::Help: return "--help";
    case Command::Version: return "--version";
    case Command::Ports: return "ports";
    case Command::Send: return "send";
    case Command::Receive: return "receive";
    case Command::RequestList: return "request list";
    case Command::RequestBuild: return "request build";
    case Command::HexDump: return "hexdump";
    case Command::Info: return "info";
    case Command::Convert: return "convert";
  }
  return "";
}

}  // namespace

std::string FileToOpen(int argc, char** argv) {
  if (argc != 2 || !argv[1] || !*argv[1] || argv[1][0] == '-') return {};
  const std::string word = argv[1];
  if (word == "help" || FindCommandRow(word) || FindGroupRow(word)) return {};
  std::error_code ec;
  if (!std::filesystem::is_regular_file(word, ec)) return {};
  const std::filesystem::path path = std::filesystem::absolute(word, ec);
  return ec ? std::string() : path.lexically_normal().string();
}

bool WantsTerminal(int argc, char** argv) { return argc > 1 && FileToOpen(argc, argv).empty(); }

int Run(int argc, char** argv) {
  vmx::RecordStartDirectory();
  Io io;
  io.language = LanguageFromEnvironment();

  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParseResult parsed = ParseArguments(args);
  if (parsed.error) {
    const std::vector<std::string>& v = parsed.error->values;
    if (const auto& text = parsed.error->text) io.Error(io.language == Language::Japanese ? text->jp : text->en);
    else
      io.Error(Format(*parsed.error->row, io.language,
                      {v.size() > 0 ? std::string_view(v[0]) : "", v.size() > 1 ? std::string_view(v[1]) : ""}));
    std::fprintf(io.err, "%s\n", Format(cli_msg::kSeeHelp, io.language, {parsed.error->topic}).c_str());
    return kExitUsage;
  }

  // A command that waits on the MIDI server says so; the driver decides
  // when, and when it gives up.
  vmx::midi::SetServerWaitObserver([io](const vmx::midi::ServerWaitNotice& n) {
    if (n.phase == vmx::midi::ServerWaitNotice::Phase::Waiting)
      io.Error(Format(midi_msg::kWaitingForServer, io.language, {n.server}));
  });

  int code;
  try {
    code = RunCommand(parsed.options, io);
  } catch (const std::bad_alloc&) {
    // Where no step on the way names what could not be done, the command does.
    io.Error(cli_msg::kOutOfMemory, {CommandWord(parsed.options.command)});
    code = kExitFailure;
  }
  // Closes what the MIDI system opened, a JACK client above all: one that a
  // process leaves behind at exit costs the server, and every other client
  // on it, late cycles until the server notices it gone.
  vmx::midi::ResetMidiSystem();
  return code;
}

int NoWindows(const std::string& program, int err) {
  Io io;
  io.language = LanguageFromEnvironment();
  if (program.empty()) {
    io.Error(cli_msg::kNoWindows);
    return kExitUsage;
  }
  io.Error(cli_msg::kWindowProgramFailed,
           {program, RowText(file_error_msg::ForCause(CFileException::CauseFromErrno(err)), io.language)});
  return kExitFailure;
}

}  // namespace vmx::cli
