// The commands of the terminal, each returning the process's exit code.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "status/StatusRecord.h"
#include "cli/Args.h"
#include "cli/Texts.h"

namespace vmx::cli {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Where a command writes and in which language.
struct Io {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  Language language = Language::English;

  // One line on standard error.
  void Error(const std::string& text) const;
  void Error(const StatusRecord& status) const;
  void Error(const MessageRecord& row, std::initializer_list<std::string_view> values = {}) const;
  // Flushes standard output; a failure (a full disk, a closed pipe) is
  // printed with its file-error text. The exit code that follows.
  int FlushOut() const;
};

int RunPorts(const Options& options, const Io& io);
int RunSend(const Options& options, const Io& io);
int RunReceive(const Options& options, const Io& io);
int RunRequestList(const Options& options, const Io& io);
int RunRequestBuild(const Options& options, const Io& io);
int RunHexDump(const Options& options, const Io& io);
int RunInfo(const Options& options, const Io& io);
int RunConvert(const Options& options, const Io& io);

}  // namespace vmx::cli
