// Runs the velmorax executable as a user would from a terminal: a child
// process with its own arguments and environment, standard output and error
// captured, the exit code or signal returned. Each Sandbox is a fresh
// directory that serves as home, configuration and working directory, with
// the system's MIDI switched off and the built-in devices unpaced.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vmx::test {

using Bytes = std::vector<std::uint8_t>;

struct Outcome {
  int exitCode = -1;  // -1 when it ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// A child started and not yet waited for.
class Running {
 public:
  Running(pid_t pid, int outFd, int errFd) : m_pid(pid), m_outFd(outFd), m_errFd(errFd) {}
  Running(Running&& other) noexcept;
  ~Running();
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  void Signal(int signal) const;
  // Reads standard error until it holds text (true) or the limit passes.
  // What was read is part of the outcome Wait returns.
  bool WaitForError(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(30));
  // Waits until the child's main thread takes signal to its handler now: a
  // handler is installed and the signal is not blocked (as while it waits
  // in a call that unblocks it). Read from /proc; output is read meanwhile.
  bool WaitUntilItTakes(int signal, std::chrono::seconds limit = std::chrono::seconds(30));
  // Reads both streams to their end and waits; kills the child when it has
  // not ended within the limit (a hung program fails the test, not the suite).
  Outcome Wait(std::chrono::seconds limit = std::chrono::seconds(60));

 private:
  // Reads what is there within ms milliseconds; false when both streams ended.
  bool Pump(int ms);

  pid_t m_pid;
  int m_outFd, m_errFd;
  std::string m_out, m_err;
};

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::filesystem::path& dir() const { return m_dir; }
  std::filesystem::path Path(const std::string& name) const { return m_dir / name; }

  // Environment for the next runs: a value, or nothing to remove the variable.
  void SetEnv(const std::string& name, std::optional<std::string> value) { m_env[name] = std::move(value); }

  Outcome Run(const std::vector<std::string>& args, std::chrono::seconds limit = std::chrono::seconds(60));
  Running Start(const std::vector<std::string>& args);
  // bash -c script in the sandbox, with $0 the executable under test (for
  // pipes and process substitution).
  Running StartShell(const std::string& script);

  void Write(const std::string& name, const std::string& text) const;
  void Write(const std::string& name, const Bytes& bytes) const;
  Bytes Read(const std::string& name) const;
  // The names in the sandbox's directory, sorted.
  std::vector<std::string> Files() const;

 private:
  Running Spawn(const std::vector<std::string>& argv);

  std::filesystem::path m_dir;
  std::map<std::string, std::optional<std::string>> m_env;
};

// The executable under test.
const char* ProgramPath();

// A test of the executable in a sandbox of its own (English, no MIDI system);
// skipped in a build without the executable.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!*ProgramPath()) GTEST_SKIP() << "built without the velmorax executable";
  }
  Sandbox box;
};

}  // namespace vmx::test
