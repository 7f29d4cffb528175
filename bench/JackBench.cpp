/*
 * Sets up the two sides of a JACK comparison: a server, and the plain client run as a child. The
 * child is driven by lines over two pipes, in a fixed order: Ready, then Go for a sender, then
 * Done, which also reaps it. The server's name and state directory stay in globals because the
 * exit handler that stops it takes no arguments.
 */
#include "bench/JackBench.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/BenchSupport.h"

namespace bench {

namespace {
std::string g_server, g_state;
void StopServer() {
  const std::string cmd =
      std::string(VMX_JACK_SERVER_SCRIPT) + " stop " + g_server + " " + g_state + " >/dev/null";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not stop the JACK server %s\n", g_server.c_str());
}
}  // namespace

std::string PrivateJackServer(char** argv) {
  ::setenv("JACK_NO_START_SERVER", "1", 1);
  // Returning here registers no exit handler, so a server that was already chosen is left running.
  if (const char* s = std::getenv("JACK_DEFAULT_SERVER")) return s;
  const char* world = std::getenv("VMX_JACK_WORLD");
  const char* state = std::getenv("VMX_TEST_JACK_STATE");
  if (!world || std::strcmp(world, "private") != 0 || !state) {
    // The script's path goes in front of the complete original argv, so the script receives this
    // program and its arguments as its own. execv comes back only on failure.
    std::vector<char*> args{const_cast<char*>(VMX_JACK_WORLD_SCRIPT)};
    for (char** a = argv; *a; ++a) args.push_back(*a);
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
    std::exit(2);
  }
  g_server = "vmx-bench";
  g_state = std::string(state) + "/vmx-bench";
  const std::string cmd =
      std::string(VMX_JACK_SERVER_SCRIPT) + " start " + g_server + " " + g_state + " sync-rt 2000 256 >/dev/null";
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "cannot start a JACK server (%s)\n", cmd.c_str());
    std::exit(2);
  }
  // Registered only once the start has succeeded, so there is a server to stop.
  std::atexit(StopServer);
  ::setenv("JACK_DEFAULT_SERVER", g_server.c_str(), 1);
  return g_server;
}

PlainClient::PlainClient(const std::vector<std::string>& args) {
  int in[2], out[2];
  // Close-on-exec drops the original pipe ends in the child, which keeps just the dup2 copies on 0
  // and 1. Otherwise the child would hold the write end of its own stdin and never see it close.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
  m_pid = ::fork();
  if (m_pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    std::vector<char*> argv{const_cast<char*>(VMX_PLAIN_CLIENT)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  m_in = in[1];
  m_out = out[0];
}

PlainClient::~PlainClient() {
  if (m_in >= 0) ::close(m_in);
  if (m_out >= 0) ::close(m_out);
  if (m_pid > 0) {
    int status = 0;
    // Zero means the child is still running; it is then killed and waited for, so no zombie stays.
    if (::waitpid(m_pid, &status, WNOHANG) == 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, &status, 0);
    }
  }
}

// Input is gathered in m_pending until it holds a newline, and what follows that newline is kept
// for the next call. A complete line already gathered is returned even when the time is up.
std::optional<std::string> PlainClient::Line(double timeout) {
  const double until = WallSeconds() + timeout;
  for (;;) {
    if (const auto nl = m_pending.find('\n'); nl != std::string::npos) {
      std::string line = m_pending.substr(0, nl);
      m_pending.erase(0, nl + 1);
      return line;
    }
    const double left = until - WallSeconds();
    if (m_out < 0 || left <= 0) return std::nullopt;
    pollfd p{m_out, POLLIN, 0};
    // The added millisecond keeps a short remainder from becoming a zero wait that spins: 0.0004 s
    // left waits 1 ms.
    if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char buf[256];
    const ssize_t n = ::read(m_out, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    m_pending.append(buf, static_cast<std::size_t>(n));
  }
}

std::string PlainClient::Ready(double timeout) {
  const auto line = Line(timeout);
  return line && line->rfind("ready ", 0) == 0 ? line->substr(6) : std::string();
}

void PlainClient::Go() {
  if (::write(m_in, "go\n", 3) != 3) std::fprintf(stderr, "the plain client took no go\n");
}

// The timeout holds for each line, not for the whole wait. Closing stdin must come before waitpid,
// since a sender stays until its input ends. The members reset to -1 keep the destructor from
// closing or killing again, and the figure counts only if the child exited with 0.
std::optional<double> PlainClient::Done(double timeout) {
  std::optional<double> cpu;
  for (;;) {
    const auto line = Line(timeout);
    if (!line) return std::nullopt;
    if (line->rfind("cpu ", 0) == 0) cpu = std::strtod(line->c_str() + 4, nullptr);
    if (*line == "done") break;
  }
  ::close(m_in);
  m_in = -1;
  int status = 0;
  ::waitpid(m_pid, &status, 0);
  m_pid = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? cpu : std::nullopt;
}

WORD FindIn(CMidi& m, const std::string& name) {
  for (UINT i = 0; i < m.GetInDeviceCount(); ++i) {
    const char* n = m.GetInDeviceName(static_cast<WORD>(i));
    if (n && name == n) return static_cast<WORD>(i);
  }
  std::fprintf(stderr, "no input named %s\n", name.c_str());
  std::exit(2);
}

WORD FindOut(CMidi& m, const std::string& name) {
  for (UINT i = 0; i < m.GetOutDeviceCount(); ++i) {
    const char* n = m.GetOutDeviceName(static_cast<WORD>(i));
    if (n && name == n) return static_cast<WORD>(i);
  }
  std::fprintf(stderr, "no output named %s\n", name.c_str());
  std::exit(2);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // An even count takes the upper middle value: 1, 2, 3, 4 gives 3.
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace bench
