#include "cli/Requests.h"

#include <algorithm>

#include "status/StatusCatalogue.h"
#include "cli/CliCatalogue.h"
#include "framework/core/File.h"
#include "platform/Task.h"
#include "platform/Text.h"
#include "request/RequestCatalogue.h"
#include "request/RequestFile.h"
#include "request/RequestFileLocation.h"

namespace vmx::cli {

std::optional<std::int16_t> ValuesPrompt::Ask(const vmx::ParamQuestion& question) {
  m_question = question;
  if (m_next >= m_values.size()) {
    m_failed = true;
    return std::nullopt;
  }
  const std::optional<int> v = ParseParameterValue(m_values[m_next]);
  if (!v || *v < question.min || *v > question.max) {
    m_failed = true;
    return std::nullopt;
  }
  ++m_next;
  return static_cast<std::int16_t>(*v);
}

void ValuesPrompt::PrintFailure(const Io& io) const {
  const std::string min = std::to_string(m_question.min), max = std::to_string(m_question.max);
  if (m_next >= m_values.size()) io.Error(cli_msg::kParamMissing, {m_question.label, min, max});
  else io.Error(cli_msg::kParamRange, {m_question.label, m_values[m_next], min, max});
}

bool ValuesPrompt::PrintExtra(const Io& io) const {
  if (m_next >= m_values.size()) return false;
  io.Error(cli_msg::kParamExtra, {std::to_string(m_next), m_values[m_next]});
  return true;
}

std::string HexLine(const std::vector<BYTE>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string line;
  for (BYTE b : bytes) {
    if (!line.empty()) line += ' ';
    line += kDigits[b >> 4];
    line += kDigits[b & 0x0F];
  }
  return line;
}

namespace {

// The reader on the file given or found; false when the failure is printed.
bool OpenRequestFile(CRequestFile& reader, const std::optional<std::string>& file, const Io& io) {
  std::string path = file ? *file : vmx::FindRequestFile(vmx::DefaultRequestFilePlaces(vmx::StartDirectory()));
  if (path.empty()) {
    io.Error(cli_msg::kNoRequestFile);
    return false;
  }
  if (!reader.Open(path.c_str())) {
    io.Error(path + ": " + StatusText(reader.m_status, io.language));
    return false;
  }
  return true;
}

std::vector<std::string> Kinds(CRequestFile& reader, const std::string& device) {
  std::vector<std::string> kinds;
  while (const char* k = reader.NextKind(device.c_str())) kinds.emplace_back(k);
  return kinds;
}

bool Contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

void PrintFileError(const CFileException& e, const Io& io) {
  io.Error(RowText(file_error_msg::ForCause(e.m_cause), io.language));
}

BuildResult Build(CRequestFile& reader, const std::string& device, const std::string& kind,
                  const std::vector<std::string>& values, const Io& io) {
  BuildResult result;
  result.exitCode = kExitFailure;
  // An unknown device and one without definitions get the text the request
  // dialog shows for the latter.
  const std::vector<std::string> kinds =
      reader.HasDevice(device.c_str()) ? Kinds(reader, device) : std::vector<std::string>{};
  if (kinds.empty()) {
    io.Error(RowText(request_msg::kNoDefinition, io.language) + std::string(": ") + device);
    return result;
  }
  if (!Contains(kinds, kind)) {
    io.Error(cli_msg::kUnknownKind, {device + "/" + kind});
    return result;
  }

  ValuesPrompt prompt(values);
  reader.SetParamPrompt(&prompt);
  const BYTE* built = reader.Assemble(device.c_str(), kind.c_str(), 0);
  reader.SetParamPrompt(nullptr);
  if (!reader.m_status.IsSuccess()) {
    io.Error(reader.m_status);
    return result;
  }
  if (!built) {
    prompt.PrintFailure(io);
    result.exitCode = kExitUsage;
    return result;
  }
  if (prompt.PrintExtra(io)) {
    result.exitCode = kExitUsage;
    return result;
  }
  result.bytes.assign(built, built + reader.GetRequestLength());
  result.exitCode = kExitOk;
  return result;
}

}  // namespace

BuildResult BuildRequest(const std::optional<std::string>& file, const std::string& device, const std::string& kind,
                         const std::vector<std::string>& values, const Io& io) {
  try {
    CRequestFile reader;
    if (!OpenRequestFile(reader, file, io)) return {kExitFailure, {}};
    return Build(reader, device, kind, values, io);
  } catch (const CFileException& e) {
    PrintFileError(e, io);
    return {kExitFailure, {}};
  }
}

BuildResult BuildNamedRequest(const std::optional<std::string>& file, const std::string& spec,
                              const std::vector<std::string>& values, const Io& io) {
  try {
    CRequestFile reader;
    if (!OpenRequestFile(reader, file, io)) return {kExitFailure, {}};
    for (std::size_t slash = spec.rfind('/'); slash != std::string::npos && slash > 0;
         slash = spec.rfind('/', slash - 1)) {
      const std::string device = spec.substr(0, slash);
      if (reader.HasDevice(device.c_str())) return Build(reader, device, spec.substr(slash + 1), values, io);
    }
    // No device of that name: report the part before the first '/'.
    return Build(reader, spec.substr(0, spec.find('/')), spec.substr(spec.find('/') + 1), values, io);
  } catch (const CFileException& e) {
    PrintFileError(e, io);
    return {kExitFailure, {}};
  }
}

int RunRequestList(const Options& options, const Io& io) {
  try {
    CRequestFile reader;
    if (!OpenRequestFile(reader, options.iniFile, io)) return kExitFailure;
    // Streamed: the kinds of each device as NextDevice gives it, which the
    // reader answers from one pass over the file for all devices.
    while (const char* device = reader.NextDevice()) {
      std::fputs(vmx::EscapeControls(device).c_str(), io.out);
      std::fputc('\n', io.out);
      while (const char* kind = reader.NextKind(device)) {
        std::fputs("  ", io.out);
        std::fputs(vmx::EscapeControls(kind).c_str(), io.out);
        std::fputc('\n', io.out);
      }
    }
    return io.FlushOut();
  } catch (const CFileException& e) {
    PrintFileError(e, io);
    return kExitFailure;
  }
}

int RunRequestBuild(const Options& options, const Io& io) {
  BuildResult r = BuildRequest(options.iniFile, options.operands[0], options.operands[1], options.values, io);
  if (r.exitCode != kExitOk) return r.exitCode;
  std::fprintf(io.out, "%s\n", HexLine(r.bytes).c_str());
  return io.FlushOut();
}

}  // namespace vmx::cli
