// The real program on a desktop of its own: a virtual X server (Xvfb, on a
// display number it picks itself, so parallel runs never meet) with openbox
// as window manager, driven from outside with xdotool and read with xprop,
// as a user's desktop would drive and see it.
//
// A test makes a Desktop, starts the program on it (DesktopProgram), and
// acts and waits on windows by their titles. Every wait has a bound; a test
// that fails leaves a screenshot of the screen in the build tree.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/support/Program.h"

namespace vmx::test {

using Window = unsigned long;
using std::chrono::milliseconds;

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;  // the client area on the screen
  int CentreX() const { return x + width / 2; }
  int CentreY() const { return y + height / 2; }
};

class Desktop {
 public:
  // Starts Xvfb and openbox; the test is skipped (GTEST_SKIP in the caller
  // through Ready()) when either cannot be started.
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  bool Ready() const { return !m_display.empty(); }
  const std::string& Display() const { return m_display; }
  const std::string& Why() const { return m_why; }

  // A tool on this display (xdotool, xprop, xwininfo): its standard output.
  std::string Tool(const std::vector<std::string>& args) const;

  // The visible windows whose title is exactly title.
  std::vector<Window> Find(const std::string& title) const;
  // The first visible window with that title, once there is one.
  std::optional<Window> WaitForWindow(const std::string& title, milliseconds limit = milliseconds(10000)) const;
  // True once the window with that title is gone (or was never there).
  bool WaitGone(const std::string& title, milliseconds limit = milliseconds(10000)) const;
  std::optional<Window> Active() const;
  std::string Title(Window w) const;
  // True once the active window has that title.
  bool WaitActive(const std::string& title, milliseconds limit = milliseconds(10000)) const;
  Geometry Where(Window w) const;
  // _NET_WM_ALLOWED_ACTIONS, without the _NET_WM_ACTION_ prefix (MOVE, RESIZE, ...).
  std::set<std::string> AllowedActions(Window w) const;

  // Keys as xdotool names them ("Return", "Escape", "space", "Tab"), sent to
  // the window that has the focus.
  void Key(const std::string& keys) const;
  void Type(const std::string& text) const;
  // A left click at (x, y) of the window's client area.
  void Click(Window w, int x, int y) const;
  // The left button pressed at (x, y) of the window's client area and held,
  // then let go wherever the pointer is.
  void Press(Window w, int x, int y) const;
  void Release() const;
  // Moves the window's frame to (x, y) of the screen; true once it is there.
  bool Move(Window w, int x, int y) const;

  // The display and the window manager's state and output, for a failure.
  std::string State() const;

  // Saves the screen as PNG; false when it could not.
  bool Screenshot(const std::string& path) const;

 private:
  std::string m_display, m_why;
  std::string m_home;
  int m_xvfbPid = -1, m_wmPid = -1;
};

// Polls until the condition holds or the limit passes (the last look counts).
bool WaitUntil(const std::function<bool()>& condition, milliseconds limit);

// The program's window front end on a desktop: a sandbox (its own home,
// settings and working directory, the built-in MIDI devices only, unpaced)
// with the virtual synth chosen as output and input, and the sample request
// file in the working directory.
class DesktopProgram {
 public:
  static constexpr const char* kPanel = "Velmorax Application";
  static constexpr const char* kBox = "Velmorax";  // every message box
  static constexpr const char* kRequestDialog = "ダンプ要求送信";
  static constexpr const char* kParamDialog = "パラメータ入力";

  explicit DesktopProgram(Desktop& desktop);
  ~DesktopProgram();

  Sandbox& Files() { return m_sandbox; }
  // Starts the program and waits for its panel to be shown (and active).
  bool Start(const std::vector<std::string>& args = {});
  Window Panel() const { return m_panel; }
  // A click on a panel button by its control id (res/ResourceIds.h).
  void ClickButton(int id) const;
  // Ends the program (closing its windows politely first); its output.
  Outcome Stop();

 private:
  Desktop& m_desktop;
  Sandbox m_sandbox;
  std::optional<Running> m_running;
  Window m_panel = 0;
};

// In a test's body: a screenshot named after the test when it has failed.
void ScreenshotIfFailed(const Desktop& desktop);

}  // namespace vmx::test
