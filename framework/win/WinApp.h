// The application object: the one instance of a CWinApp subclass, started by
// AfxWinMain, with the settings file and the help page.
#pragma once

#include <functional>
#include <string>

#include "framework/win/Wnd.h"

class CWinApp {
 public:
  // Without a name the title comes from string resource AFX_IDS_APP_TITLE.
  explicit CWinApp(const char* appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance() { return TRUE; }
  // The program's exit code: by default the code the quit message was posted
  // with (0 after a normal close).
  virtual int ExitInstance();
  // The message loop; returns ExitInstance's code.
  virtual int Run();
  // The process was asked from outside to end (SIGTERM, SIGHUP when the
  // session closes, SIGINT), taken on the message loop's thread between two
  // events; nobody is there to be asked anything. Returns the exit code, and
  // the process ends with it at once, whatever window or loop is open. By
  // default: ExitInstance. kEndLater: something under way must be wound up
  // first (a message going out to an instrument); the program goes on and
  // calls vmx::win::EndAsRequested once it is, and a further request comes
  // here again meanwhile.
  static constexpr int kEndLater = -1;
  virtual int OnEndRequested(int signal);
  // A handler of one of the windows ran out of memory (std::bad_alloc) and
  // was ended; the program goes on. By default a beep.
  virtual void OnOutOfMemory();

  // Background and text colour of every dialog from now on.
  void SetDialogBkColor(COLORREF background = RGB(192, 192, 192), COLORREF text = RGB(0, 0, 0));

  // The settings file (platform/Profile.h).
  int GetProfileInt(const char* section, const char* key, int def) const;
  BOOL WriteProfileInt(const char* section, const char* key, int value) const;
  std::string GetProfileString(const char* section, const char* key, const char* def = "") const;
  // A null value removes the key.
  BOOL WriteProfileString(const char* section, const char* key, const char* value) const;
  std::string GetProfilePath() const;

  // HELP_INDEX (and HELP_CONTEXT) open the help page with the desktop's
  // handler; a page that is missing or cannot be shown is reported.
  BOOL WinHelp(DWORD data, UINT command = HELP_CONTEXT);

  HICON LoadIcon(int id) const;
  HICON LoadIcon(const char* name) const;

  std::string GetTitle() const;

  CWnd* m_pMainWnd = nullptr;
  std::string m_strAppName;       // the title; empty: string resource
  std::string m_strExeName;       // "velmorax"
  std::string m_strHelpFilePath;  // help/index.html in the data folder
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
COLORREF AfxDialogBkColor();
COLORREF AfxDialogTextColor();

// Ends the message loop with code once the current handler returns.
void PostQuitMessage(int code);

namespace vmx::win {
// Returns once done() holds. Meanwhile the program's windows keep painting,
// their timers tick and the desktop gets its answers, while the user's input
// (mouse, keys) to every window of the program is dropped, so no handler of
// the user's runs; a window asked to close closes once the current handler
// has returned. Sleeps between events: WakeEventLoop (safe from any thread)
// makes it test done() at once, and it tests every 50 ms in any case.
void WaitHandlingEvents(const std::function<bool()>& done);
// The same for ms milliseconds.
void SleepHandlingEvents(unsigned ms);
void WakeEventLoop();
}  // namespace vmx::win

// Starts the window system and runs the application object: InitInstance,
// the message loop, ExitInstance. Returns the exit code: ExitInstance's, or 1
// when InitInstance failed or no display could be opened (a one-line message
// on stderr says so; Qt's own abort never happens).
int AfxWinMain(int argc, char** argv);

namespace vmx::win {
// Ends the process as a request from outside does: OnEndRequested, then an
// exit with its code at once (unless it says kEndLater).
void EndAsRequested(int signal);
// In place of the exit, for tests: the code is handed to end and the caller
// goes on. Empty: the process exits.
void SetProcessEndForTests(std::function<void(int code)> end);
// Whether PostQuitMessage has been called since the last reset, and its code.
bool QuitPosted();
int QuitCode();
void ResetQuit();
// The platform plugin to ask for: under a Wayland session X11 first (through
// XWayland) when a display is there, so windows are placed where the program
// puts them; an explicit choice (QT_QPA_PLATFORM) is left alone. Empty: Qt's own.
std::string PreferredPlatform(const char* qpaPlatform, const char* waylandDisplay, const char* sessionType,
                              const char* display);
// Whether the window system is sure to find no display: the platform asked
// for (QT_QPA_PLATFORM, empty: Qt's choice) is one that needs a display
// server, and neither DISPLAY nor WAYLAND_DISPLAY names one.
bool NoDisplayServer(const char* qpaPlatform, const char* display, const char* waylandDisplay);
// The line printed then; display is what DISPLAY named, if anything.
std::string NoDisplayMessage(const char* display);
}  // namespace vmx::win
