// Dump requests from bulkreq.ini for the terminal: the file found as the
// request dialog finds it, devices and kinds checked by name, parameters
// answered from the command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "platform/Types.h"
#include "request/ParamPrompt.h"

namespace vmx::cli {

// Answers each parameter with the next value given; a missing value or one
// that is no whole number within the range cancels, remembering why.
class ValuesPrompt : public vmx::ParamPrompt {
 public:
  explicit ValuesPrompt(std::vector<std::string> values) : m_values(std::move(values)) {}
  std::optional<std::int16_t> Ask(const vmx::ParamQuestion& question) override;

  std::size_t used() const { return m_next; }
  // The usage error of the cancel, if Ask cancelled.
  bool failed() const { return m_failed; }
  void PrintFailure(const Io& io) const;
  // After a completed build: a value no parameter took is a usage error.
  bool PrintExtra(const Io& io) const;

 private:
  std::vector<std::string> m_values;
  std::size_t m_next = 0;
  bool m_failed = false;
  vmx::ParamQuestion m_question;
};

struct BuildResult {
  int exitCode = kExitOk;  // not kExitOk: the failure has been printed
  std::vector<BYTE> bytes; // empty: nothing is to be sent
};

// Device and kind named apart.
BuildResult BuildRequest(const std::optional<std::string>& file, const std::string& device, const std::string& kind,
                         const std::vector<std::string>& values, const Io& io);
// "DEVICE/KIND": the device is the longest part before a '/' that names a
// device of the file, so names holding '/' work too.
BuildResult BuildNamedRequest(const std::optional<std::string>& file, const std::string& spec,
                              const std::vector<std::string>& values, const Io& io);

// Upper-case two-digit hex separated by single blanks.
std::string HexLine(const std::vector<BYTE>& bytes);

}  // namespace vmx::cli
