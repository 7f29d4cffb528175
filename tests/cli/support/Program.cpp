/*
 * Starts a program as a child process with an environment, directory and pair of output pipes of
 * its own, and collects what it prints until it ends. A sandbox merges its settings into the
 * inherited environment, spawns the child and hands the process id and the pipes' read ends to a
 * Running, which owns them from then on. All reading goes through Pump, so text seen while waiting
 * for a message or a signal handler still reaches the final Outcome. Wait comes last, as it reaps
 * the child and moves the text out.
 */
#include "tests/cli/support/Program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace vmx::test {

// An empty string, never null, means the build has no executable; the fixtures test its first
// character to skip.
const char* ProgramPath() {
#ifdef VMX_EXECUTABLE
  return VMX_EXECUTABLE;
#else
  return "";
#endif
}

Running::Running(Running&& other) noexcept
    : m_pid(other.m_pid), m_outFd(other.m_outFd), m_errFd(other.m_errFd), m_out(std::move(other.m_out)), m_err(std::move(other.m_err)) {
  // The emptied object must neither kill the child nor close descriptors that now belong to the
  // new one.
  other.m_pid = -1;
  other.m_outFd = other.m_errFd = -1;
}

// A child nobody waited for, as after a failed assertion, is killed and reaped here, so no test
// leaves a process or zombie behind.
Running::~Running() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
  if (m_outFd >= 0) ::close(m_outFd);
  if (m_errFd >= 0) ::close(m_errFd);
}

// Call it before Wait, which sets m_pid to -1; kill takes -1 to mean every process the caller may
// signal.
void Running::Signal(int signal) const { ::kill(m_pid, signal); }

// Does one poll and at most one read for each stream. A timeout also returns true, so callers keep
// their own deadline.
bool Running::Pump(int ms) {
  std::string* sinks[2] = {&m_out, &m_err};
  int* fds[2] = {&m_outFd, &m_errFd};
  pollfd p[2];
  // Maps a poll slot back to its stream: with only standard error open, slot 0 stands for stream
  // 1.
  int which[2];
  int n = 0;
  for (int i = 0; i < 2; ++i)
    if (*fds[i] >= 0) {
      p[n] = {*fds[i], POLLIN, 0};
      which[n++] = i;
    }
  if (n == 0) return false;
  if (::poll(p, static_cast<nfds_t>(n), ms) < 0) return errno == EINTR;
  for (int k = 0; k < n; ++k) {
    // A hang-up may come without readable data; the read then returns 0, and that is what closes
    // the stream.
    if (!(p[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buf[4096];
    const ssize_t got = ::read(p[k].fd, buf, sizeof buf);
    if (got > 0) {
      sinks[which[k]]->append(buf, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      ::close(*fds[which[k]]);
      *fds[which[k]] = -1;
    }
  }
  return true;
}

bool Running::WaitForError(const std::string& text, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The search covers everything read so far, so a text split over two reads is still found.
  while (m_err.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline || !Pump(100)) return m_err.find(text) != std::string::npos;
  }
  return true;
}

namespace {
// The mask on the line "name:\t<hex>" of /proc/PID/status (0 when unread).
std::uint64_t StatusMask(const std::string& status, const std::string& name) {
  const std::size_t at = status.find("\n" + name + ":\t");
  if (at == std::string::npos) return 0;
  // The 3 skips the line break, the colon and the tab around the name.
  return std::strtoull(status.c_str() + at + name.size() + 3, nullptr, 16);
}
}  // namespace

bool Running::WaitUntilItTakes(int signal, std::chrono::seconds limit) {
  // Signal 1 is the lowest bit of the mask, so SIGHUP is 0x1 and SIGINT 0x2.
  const std::uint64_t bit = std::uint64_t{1} << (signal - 1);
  const std::string path = "/proc/" + std::to_string(m_pid) + "/status";
  for (const auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
    // Opened anew each round for a current state. An unreadable file gives masks of 0, which
    // counts as no handler yet.
    std::ifstream in(path);
    const std::string status((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if ((StatusMask(status, "SigCgt") & bit) && !(StatusMask(status, "SigBlk") & bit)) return true;
    // This is both the pause between looks and what keeps the child from blocking on a full pipe.
    if (!Pump(1)) return false;  // it ended
  }
  return false;
}

Outcome Running::Wait(std::chrono::seconds limit) {
  Outcome o;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool killed = false;
  // The streams are drained before waitpid, since a child stuck writing to a full pipe would never
  // exit.
  while (m_outFd >= 0 || m_errFd >= 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(m_pid, SIGKILL);
      killed = true;
      break;
    }
    Pump(100);
  }
  int status = 0;
  ::waitpid(m_pid, &status, 0);
  // Once reaped, the number may be given to another process, so the destructor must not signal it.
  m_pid = -1;
  if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  o.out = std::move(m_out);
  o.err = std::move(m_err);
  // Tests print the error text when they fail, so the reason shows up there.
  if (killed) o.err += "\n[test: the program did not end in time and was killed]";
  return o;
}

Sandbox::Sandbox() {
  std::string templ = (std::filesystem::temp_directory_path() / "velmorax-cli-XXXXXX").string();
  // mkdtemp replaces the X's in place, hence the writable string.
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  // With symbolic links resolved, Path spells names as a program sees them from its working
  // directory.
  m_dir = std::filesystem::canonical(templ);
  std::filesystem::create_directories(m_dir / "config");
  SetEnv("VELMORAX_MIDI_API", "none");
  SetEnv("VELMORAX_MIDI_RATE", "0");
  SetEnv("VELMORAX_INI", (m_dir / "velmorax.ini").string());
  SetEnv("HOME", m_dir.string());
  SetEnv("XDG_CONFIG_HOME", (m_dir / "config").string());
  SetEnv("XDG_STATE_HOME", (m_dir / "state").string());
  SetEnv("LANG", "C.UTF-8");
  // Either of these two would override LANG, so an inherited value must go for the output to be
  // English.
  SetEnv("LC_ALL", std::nullopt);
  SetEnv("LC_MESSAGES", std::nullopt);
  SetEnv("LANGUAGE", std::nullopt);
  SetEnv("TERM", "dumb");
}

Sandbox::~Sandbox() {
  std::error_code ec;
  std::filesystem::remove_all(m_dir, ec);
}

Running Sandbox::Start(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {ProgramPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return Spawn(argv);
}

Running Sandbox::StartShell(const std::string& script) { return Spawn({"/bin/bash", "-c", script, ProgramPath()}); }

Running Sandbox::Spawn(const std::vector<std::string>& args) {
  // The parent's environment (sanitizer options, PATH) with the sandbox's on top.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    // Split at the first equals sign only, as a value may contain more.
    const char* eq = std::strchr(*e, '=');
    if (eq) env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
  }
  for (const auto& [name, value] : m_env) {
    if (value) env[name] = *value;
    else env.erase(name);
  }
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
  // The pointers lead into envStrings, so they are taken only once it has stopped growing and its
  // strings no longer move.
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argStrings = args;
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  // Close-on-exec keeps the pipe ends out of other programs; the child keeps just the copies made
  // by dup2. The parent closes its write ends after the spawn, or the read ends would never report
  // the end.
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // Changes the directory in the child alone, so relative names in the arguments fall in the
  // sandbox.
  posix_spawn_file_actions_addchdir_np(&actions, m_dir.c_str());
  // The child starts with default signal handling and nothing blocked,
  // whatever the test runner set up.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // Without these flags the mask and the defaults set above would be ignored.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(out[1]);
  ::close(err[1]);
  // posix_spawn returns its error instead of setting errno. No Running owns the read ends yet, so
  // they are closed here.
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(rc));
  }
  return Running(pid, out[0], err[0]);
}

Outcome Sandbox::Run(const std::vector<std::string>& args, std::chrono::seconds limit) {
  return Start(args).Wait(limit);
}

void Sandbox::Write(const std::string& name, const std::string& text) const {
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // child starts.
  std::ofstream(m_dir / name, std::ios::binary) << text;
}

void Sandbox::Write(const std::string& name, const Bytes& bytes) const {
  std::ofstream f(m_dir / name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as empty, so a check of the size also fails when nothing was saved.
Bytes Sandbox::Read(const std::string& name) const {
  std::ifstream f(m_dir / name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<std::string> Sandbox::Files() const {
  std::vector<std::string> names;
  // Direct entries only, folders such as config included; the iterator's order is unspecified,
  // hence the sort.
  for (const auto& e : std::filesystem::directory_iterator(m_dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vmx::test
