/*
 * Gives a test its own X server and window manager, and drives the program there by running small
 * command-line tools and parsing what they print. Spawn starts a child, ReadAll collects its
 * output within a time limit, and Tool joins the two; window queries, keys and mouse actions all
 * go through Tool, so each costs at least one process. Waiting is polling: WaitUntil repeats such
 * a query until it holds or time runs out. The Desktop has to exist before its DesktopProgram,
 * whose constructor puts the display name into the program's environment, and ClickButton needs
 * the panel window that Start finds.
 */
#include "tests/desktop/support/Desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "res/ResourceIds.h"

extern char** environ;

namespace vmx::test {

namespace {

// The parent's environment with the given variables on top.
std::vector<std::string> Environment(const std::map<std::string, std::string>& over) {
  // A map holds one entry per name, so a variable in over replaces the parent's value instead of
  // appearing twice in the list.
  std::map<std::string, std::string> env;
  // Split at the first '=', so a value may itself contain one; an entry without any is dropped.
  for (char** e = environ; *e; ++e)
    if (const char* eq = std::strchr(*e, '=')) env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
  for (const auto& [k, v] : over) env[k] = v;
  std::vector<std::string> out;
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

// Starts argv with fd `to` of the child being `from` of ours (-1: none) and
// standard error silenced; the child's id, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int from = -1, int to = -1,
            const std::string& errPath = "/dev/null") {
  // These arrays only borrow the strings' memory, so argv and env must stay unchanged until
  // posix_spawnp has returned.
  std::vector<char*> a, e;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The actions run in the child in this order, the dup2 last. from must therefore not be 0, 1 or
  // 2, which may already have been reopened by then.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // Appending to a named file instead of /dev/null is how openbox's messages are kept for State().
  posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (to != 1) posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  if (from >= 0) posix_spawn_file_actions_adddup2(&fa, from, to);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// Reads fd until it ends or the limit passes.
std::string ReadAll(int fd, milliseconds limit) {
  std::string out;
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Each poll gets only the time still left, so the limit bounds the whole read and not each
    // piece. When it passes, what has arrived so far is returned.
    const auto left = std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// Ends a child of ours: SIGTERM, then SIGKILL when it has not gone in 5 s.
void End(pid_t pid) {
  // Also keeps a failed Spawn's -1 away from kill, where it would signal every process we may
  // signal; 0 would hit our own process group.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    // waitpid also reaps the child, so no zombie is left behind.
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

std::string Id(Window w) { return std::to_string(w); }

// The top-left corner of a panel button in the panel's client area, in
// pixels (its dialog template, at 2 pixels per unit).
struct ButtonPlace {
  int id, x, y;
};
constexpr ButtonPlace kButtons[] = {
    {IDC_SEND, 19, 39},    {IDC_RCV, 65, 39},  {IDC_STOP, 111, 39},    {IDC_KEYBOARD, 154, 39},
    {IDC_PORT, 154, 54},   {IDC_HELP, 170, 39}, {IDC_HEXDUMP, 170, 54},
};

}  // namespace

// The limit is tested only between calls, so a slow condition can overrun it. The look after the
// loop catches a change during the last sleep, and makes a limit of zero still test once.
bool WaitUntil(const std::function<bool()>& condition, milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return condition();
}

Desktop::Desktop() {
  // mkdtemp overwrites the six X's in place, hence the modifiable string.
  std::string templ = (std::filesystem::temp_directory_path() / "velmorax-desktop-XXXXXX").string();
  if (!::mkdtemp(templ.data())) {
    m_why = "no scratch folder";
    return;
  }
  // Set only once the folder exists, so the destructor removes nothing that was not made here.
  m_home = templ;
  // Xvfb takes the first free display and says which on the pipe once it
  // accepts clients.
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child; only the copy that Spawn's dup2 makes,
  // descriptor 3 here, survives into Xvfb.
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  m_xvfbPid = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                   Environment({}), fds[1], 3);
  ::close(fds[1]);
  // Our write end is closed by now, otherwise the read could not see the end of the pipe and would
  // last the full 20 s.
  std::string number = ReadAll(fds[0], milliseconds(20000));
  ::close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (m_xvfbPid < 0 || number.empty()) {
    m_why = "Xvfb did not start";
    return;
  }
  const std::string display = ":" + number;
  // Home and XDG folders point into the scratch folder, so the user's own openbox settings do not
  // change how windows behave.
  m_wmPid = Spawn({"openbox", "--sm-disable"},
                 Environment({{"DISPLAY", display}, {"HOME", m_home}, {"XDG_CONFIG_HOME", m_home + "/config"},
                              {"XDG_CACHE_HOME", m_home + "/cache"}, {"XDG_DATA_HOME", m_home + "/data"}}),
                 -1, -1, m_home + "/openbox.log");
  // Set before openbox is known to run, because Tool passes it on to the xprop calls below. If
  // they never succeed it is cleared again, which makes Ready() false.
  m_display = display;
  // openbox names itself on the root window as it takes the screen, and sets
  // the current desktop once it has set the screen up, just before it starts
  // handling windows.
  if (m_wmPid < 0 || !WaitUntil([this] {
        // xprop prints "window id" or " = " only when the property is set; for a missing one it
        // prints neither.
        return Tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos &&
               Tool({"xprop", "-root", "_NET_CURRENT_DESKTOP"}).find(" = ") != std::string::npos;
      }, milliseconds(30000))) {
    m_display.clear();
    m_why = "openbox did not start";
  }
}

Desktop::~Desktop() {
  // The window manager goes first, as it is a client of the X server.
  End(m_wmPid);
  End(m_xvfbPid);
  // The overload with an error code does not throw, which a destructor must not do.
  std::error_code ec;
  if (!m_home.empty()) std::filesystem::remove_all(m_home, ec);
}

// Returns when the tool closes its output, so an action such as Key has normally been carried out
// by then. A tool that fails and one that prints nothing both give an empty string.
std::string Desktop::Tool(const std::vector<std::string>& args) const {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = Spawn(args, Environment({{"DISPLAY", m_display}}), fds[1], 1);
  ::close(fds[1]);
  std::string out = ReadAll(fds[0], milliseconds(10000));
  ::close(fds[0]);
  if (pid > 0) {
    // Not ended after its output closed or 10 s passed: it is killed, then reaped, so a hanging
    // tool cannot block the test.
    if (::waitpid(pid, nullptr, WNOHANG) != pid) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  return out;
}

std::vector<Window> Desktop::Find(const std::string& title) const {
  std::vector<Window> found;
  // xdotool matches --name as a pattern anywhere in the title, so "Velmorax" would also find
  // "Velmorax Application". The search takes every named window and the exact comparison is made
  // here.
  std::istringstream ids(Tool({"xdotool", "search", "--onlyvisible", "--name", "."}));
  for (Window w; ids >> w;)
    if (Title(w) == title) found.push_back(w);
  return found;
}

std::optional<Window> Desktop::WaitForWindow(const std::string& title, milliseconds limit) const {
  std::optional<Window> w;
  WaitUntil([&] {
    const auto all = Find(title);
    if (!all.empty()) w = all.front();
    return w.has_value();
  }, limit);
  return w;
}

bool Desktop::WaitGone(const std::string& title, milliseconds limit) const {
  // Find sees visible windows only, so a window that is merely hidden counts as gone.
  return WaitUntil([&] { return Find(title).empty(); }, limit);
}

std::optional<Window> Desktop::Active() const {
  std::istringstream in(Tool({"xdotool", "getactivewindow"}));
  Window w = 0;
  // No output, or window 0, means that no window is active.
  if (in >> w && w != 0) return w;
  return std::nullopt;
}

std::string Desktop::Title(Window w) const {
  std::string t = Tool({"xdotool", "getwindowname", Id(w)});
  while (!t.empty() && t.back() == '\n') t.pop_back();
  return t;
}

bool Desktop::WaitActive(const std::string& title, milliseconds limit) const {
  return WaitUntil([&] {
    const auto a = Active();
    return a && Title(*a) == title;
  }, limit);
}

Geometry Desktop::Where(Window w) const {
  // Fields whose line is not found stay 0, as for a window that has already closed.
  Geometry g;
  std::istringstream in(Tool({"xwininfo", "-id", Id(w)}));
  for (std::string line; std::getline(in, line);) {
    // Takes the number after the first colon: "Width: 640" gives 640, as atoi skips the spaces.
    const auto value = [&line] { return std::atoi(line.substr(line.find(':') + 1).c_str()); };
    if (line.find("Absolute upper-left X:") != std::string::npos) g.x = value();
    if (line.find("Absolute upper-left Y:") != std::string::npos) g.y = value();
    if (line.find("  Width:") != std::string::npos) g.width = value();
    if (line.find("  Height:") != std::string::npos) g.height = value();
  }
  return g;
}

// Turns "... = _NET_WM_ACTION_MOVE, _NET_WM_ACTION_CLOSE" into {"CLOSE", "MOVE"}. A window without
// the property gives an empty set, so a test that an action is absent should also check that an
// expected one is present.
std::set<std::string> Desktop::AllowedActions(Window w) const {
  std::set<std::string> actions;
  const std::string out = Tool({"xprop", "-id", Id(w), "_NET_WM_ALLOWED_ACTIONS"});
  const auto eq = out.find('=');
  if (eq == std::string::npos) return actions;
  std::istringstream in(out.substr(eq + 1));
  for (std::string a; std::getline(in, a, ',');) {
    a.erase(0, a.find_first_not_of(" \n"));
    a.erase(a.find_last_not_of(" \n") + 1);
    if (a.rfind("_NET_WM_ACTION_", 0) == 0) a.erase(0, std::strlen("_NET_WM_ACTION_"));
    if (!a.empty()) actions.insert(a);
  }
  return actions;
}

void Desktop::Key(const std::string& keys) const { Tool({"xdotool", "key", "--clearmodifiers", keys}); }

// The delay is 30 ms per character and Tool stops after 10 s, so a text beyond roughly 330
// characters would be cut short.
void Desktop::Type(const std::string& text) const { Tool({"xdotool", "type", "--delay", "30", text}); }

void Desktop::Click(Window w, int x, int y) const {
  Tool({"xdotool", "mousemove", "--window", Id(w), std::to_string(x), std::to_string(y), "click", "1"});
}

// The button stays down in the X server after xdotool has ended, until Release is called.
void Desktop::Press(Window w, int x, int y) const {
  Tool({"xdotool", "mousemove", "--window", Id(w), std::to_string(x), std::to_string(y), "mousedown", "1"});
}

void Desktop::Release() const { Tool({"xdotool", "mouseup", "1"}); }

bool Desktop::Move(Window w, int x, int y) const {
  Tool({"xdotool", "windowmove", "--sync", Id(w), std::to_string(x), std::to_string(y)});
  // x and y place the frame, but Where reports the client area, which borders and title bar push
  // right and down; hence >= and not equality.
  return WaitUntil([&] { return Where(w).x >= x && Where(w).y >= y; }, milliseconds(5000));
}

std::string Desktop::State() const {
  std::ifstream in(m_home + "/openbox.log");
  std::ostringstream log;
  log << in.rdbuf();
  const bool alive = m_wmPid > 0 && ::waitpid(m_wmPid, nullptr, WNOHANG) == 0;
  return "display " + m_display + ", openbox " + (alive ? "running" : "gone") + "; its output:\n" + log.str();
}

bool Desktop::Screenshot(const std::string& path) const {
#ifdef VMX_DESKTOP_SHOT
  const pid_t pid = Spawn({VMX_DESKTOP_SHOT, path}, Environment({{"DISPLAY", m_display}}));
  int status = 0;
  // A helper ended by a signal has no exit code, so WIFEXITED is tested before WEXITSTATUS.
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#else
  (void)path;
  return false;
#endif
}

DesktopProgram::DesktopProgram(Desktop& desktop) : m_desktop(desktop) {
  m_sandbox.SetEnv("DISPLAY", desktop.Display());
  m_sandbox.SetEnv("QT_QPA_PLATFORM", "xcb");
  // The runtime folder must be open to its owner alone, as the XDG rules ask, hence mode 0700
  // below.
  const auto run = m_sandbox.Path("run");
  std::filesystem::create_directories(run);
  ::chmod(run.c_str(), 0700);
  m_sandbox.SetEnv("XDG_RUNTIME_DIR", run.string());
  // Read by the program at its start, so a fixture that wants other ports writes its own version
  // before Start, as JackDesktopTest does.
  m_sandbox.Write("velmorax.ini",
                 "[MIDI device ID]\nOut=1\nIn=1\nOutName=Velmorax Virtual Synth\nInName=Velmorax Virtual Synth\n");
  if (const char* src = std::getenv("VMX_SOURCE_DIR")) {
    std::ifstream in(std::filesystem::path(src) / "res" / "bulkreq.ini", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    m_sandbox.Write("bulkreq.ini", text.str());
  }
}

DesktopProgram::~DesktopProgram() = default;

bool DesktopProgram::Start(const std::vector<std::string>& args) {
  // Kept even when no panel appears, so that Stop can still end the program and return its error
  // output.
  m_running.emplace(m_sandbox.Start(args));
  const auto panel = m_desktop.WaitForWindow(kPanel, milliseconds(60000));
  if (!panel) {
    std::string shown;
    // Without --onlyvisible, so the report also names windows that exist but were never shown.
    std::istringstream ids(m_desktop.Tool({"xdotool", "search", "--name", "."}));
    for (Window w; ids >> w;) shown += " [" + m_desktop.Title(w) + "]";
    std::fprintf(stderr, "no panel shown; windows:%s\n%s\n", shown.c_str(), m_desktop.State().c_str());
    return false;
  }
  m_panel = *panel;
  return true;
}

// Template units are doubled to pixels and 8 more moves the pointer inside the button: IDC_SEND at
// (19, 39) is clicked at (46, 86). An id missing from the table clicks nothing.
void DesktopProgram::ClickButton(int id) const {
  for (const ButtonPlace& b : kButtons)
    if (b.id == id) m_desktop.Click(m_panel, b.x * 2 + 8, b.y * 2 + 8);
}

Outcome DesktopProgram::Stop() {
  // TearDown may call this again after a failed SetUp already has; the second call returns an
  // empty Outcome.
  if (!m_running) return {};
  m_running->Signal(SIGTERM);
  Outcome o = m_running->Wait(std::chrono::seconds(10));
  m_running.reset();
  return o;
}

// Call it before the program is stopped, or its windows are gone from the picture.
void ScreenshotIfFailed(const Desktop& desktop) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info || !::testing::Test::HasFailure() || !desktop.Ready()) return;
  const std::string path = std::string("failed-") + info->test_suite_name() + "." + info->name() + ".png";
  if (desktop.Screenshot(path)) std::fprintf(stderr, "the screen at the failure: %s\n", path.c_str());
}

}  // namespace vmx::test
