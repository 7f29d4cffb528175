#include "framework/win/WinApp.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "framework/win/App_p.h"
#include "framework/win/DialogTemplate.h"
#include "framework/win/FrameWnd.h"
#include "framework/win/QtServices.h"
#include "platform/Folders.h"
#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/UserServices.h"

namespace {
CWinApp* g_app = nullptr;
COLORREF g_dialogBk = RGB(192, 192, 192);
COLORREF g_dialogText = RGB(0, 0, 0);
bool g_quitPosted = false;
int g_quitCode = 0;
std::function<void(int)> g_processEnd;
}  // namespace

CWinApp::CWinApp(const char* appName) {
  if (appName) m_strAppName = appName;
  g_app = this;
  const std::string exe = vmx::ExecutablePath();
  m_strExeName = exe.empty() ? "velmorax" : std::filesystem::path(exe).stem().string();
  // The help page is installed with the program's other data.
  m_strHelpFilePath = vmx::ProgramDataDirectory();
  vmx::AppendPath(m_strHelpFilePath, "help/index.html");
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

int CWinApp::ExitInstance() { return g_quitCode; }

int CWinApp::OnEndRequested(int) { return ExitInstance(); }

void CWinApp::OnOutOfMemory() { vmx::Services().Beep(MB_ICONHAND); }

int CWinApp::Run() {
  if (!g_quitPosted && QCoreApplication::instance()) QCoreApplication::exec();
  return ExitInstance();
}

void CWinApp::SetDialogBkColor(COLORREF background, COLORREF text) {
  g_dialogBk = background;
  g_dialogText = text;
}

std::string CWinApp::GetProfilePath() const { return vmx::SettingsFilePath(); }

int CWinApp::GetProfileInt(const char* section, const char* key, int def) const {
  return GetPrivateProfileInt(section, key, def, GetProfilePath().c_str());
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* key, int value) const {
  return WritePrivateProfileString(section, key, std::to_string(value).c_str(), GetProfilePath().c_str());
}

std::string CWinApp::GetProfileString(const char* section, const char* key, const char* def) const {
  return GetPrivateProfileString(section, key, def, GetProfilePath().c_str());
}

BOOL CWinApp::WriteProfileString(const char* section, const char* key, const char* value) const {
  return WritePrivateProfileString(section, key, value, GetProfilePath().c_str());
}

BOOL CWinApp::WinHelp(DWORD, UINT command) {
  if (command != HELP_INDEX && command != HELP_CONTEXT) return FALSE;
  std::error_code ec;
  if (std::filesystem::is_regular_file(m_strHelpFilePath, ec) && vmx::Services().ShowHelp(m_strHelpFilePath))
    return TRUE;
  vmx::Services().Beep(MB_ICONEXCLAMATION);
  vmx::Services().MessageBox("ヘルプを表示できません。\n" + m_strHelpFilePath, MB_ICONEXCLAMATION);
  return FALSE;
}

HICON CWinApp::LoadIcon(int id) const { return AfxLoadIcon(std::to_string(id).c_str()); }
HICON CWinApp::LoadIcon(const char* name) const { return AfxLoadIcon(name); }

std::string CWinApp::GetTitle() const {
  if (!m_strAppName.empty()) return m_strAppName;
  const std::string title = vmx::LoadResString(AFX_IDS_APP_TITLE);
  return title.empty() ? m_strExeName : title;
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
COLORREF AfxDialogBkColor() { return g_dialogBk; }
COLORREF AfxDialogTextColor() { return g_dialogText; }

void PostQuitMessage(int code) {
  g_quitPosted = true;
  g_quitCode = code;
  if (QCoreApplication::instance()) QCoreApplication::exit(code);
}

namespace vmx::win {

bool QuitPosted() { return g_quitPosted; }
int QuitCode() { return g_quitCode; }
void ResetQuit() { g_quitPosted = false, g_quitCode = 0; }

std::string PreferredPlatform(const char* qpaPlatform, const char* waylandDisplay, const char* sessionType,
                              const char* display) {
  const auto set = [](const char* s) { return s && *s; };
  if (set(qpaPlatform) || !set(display)) return {};
  const bool wayland = set(waylandDisplay) || (set(sessionType) && std::string(sessionType) == "wayland");
  // Wayland lets no program place its own windows, and the panel reopens
  // where it was left; X11 through XWayland does, Wayland stays the fallback.
  return wayland ? "xcb;wayland" : std::string();
}

bool NoDisplayServer(const char* qpaPlatform, const char* display, const char* waylandDisplay) {
  const auto set = [](const char* s) { return s && *s; };
  if (set(display) || set(waylandDisplay)) return false;
  if (!set(qpaPlatform)) return true;
  // "xcb;wayland": every choice in the list needs a server.
  const std::string list = qpaPlatform;
  for (std::size_t from = 0, semi; from <= list.size(); from = semi + 1) {
    semi = list.find(';', from);
    if (semi == std::string::npos) semi = list.size();
    const std::string one = list.substr(from, semi - from);
    const std::string name = one.substr(0, one.find(':'));  // "xcb:option"
    if (name != "xcb" && name != "wayland" && name.rfind("wayland-", 0) != 0) return false;
  }
  return true;
}

std::string NoDisplayMessage(const char* display) {
  const std::string where = display && *display ? std::string(" at DISPLAY=") + display : std::string();
  return "velmorax: no display was found" + where + "; the terminal commands work without one (velmorax --help)";
}

namespace {

std::atomic<QAbstractEventDispatcher*> g_waitingDispatcher{nullptr};

// Drops the user's input to every window and holds back close requests.
class InputBlocker : public QObject {
 public:
  std::vector<QPointer<QWidget>> closes;

 protected:
  bool eventFilter(QObject* target, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
        return true;
      case QEvent::Close:
        if (auto* w = qobject_cast<QWidget*>(target); w && w->isWindow()) {
          if (std::find(closes.begin(), closes.end(), w) == closes.end()) closes.emplace_back(w);
          e->ignore();
          return true;
        }
        return false;
      default:
        return false;
    }
  }
};

}  // namespace

void WakeEventLoop() {
  if (QAbstractEventDispatcher* d = g_waitingDispatcher.load(std::memory_order_acquire)) d->wakeUp();
}

void WaitHandlingEvents(const std::function<bool()>& done) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {  // no window system: nothing to keep alive
    while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return;
  }
  InputBlocker blocker;
  app->installEventFilter(&blocker);
  QTimer poll;  // in case a wake is ever missed
  poll.start(50);
  QAbstractEventDispatcher* previous = g_waitingDispatcher.exchange(QAbstractEventDispatcher::instance());
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  g_waitingDispatcher.store(previous);
  poll.stop();
  app->removeEventFilter(&blocker);
  for (const QPointer<QWidget>& w : blocker.closes)
    if (w) QTimer::singleShot(0, w.data(), [w] { if (w) w->close(); });
}

void SleepHandlingEvents(unsigned ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  const auto over = [end] { return std::chrono::steady_clock::now() >= end; };
  if (!QCoreApplication::instance()) return WaitHandlingEvents(over);
  QTimer wake;  // the wait sleeps until an event: this one comes at the end
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  QObject::connect(&wake, &QTimer::timeout, [] {});
  wake.start(static_cast<int>(ms));
  WaitHandlingEvents(over);
}

void EndAsRequested(int signal) {
  CWinApp* app = AfxGetApp();
  const int code = app ? app->OnEndRequested(signal) : 128 + signal;
  if (code == CWinApp::kEndLater) return;
  std::fflush(nullptr);
  if (g_processEnd) {
    g_processEnd(code);
    return;
  }
  // Not back into the handler or the loop that was running: the panel
  // and its modal windows may be gone.
  std::_Exit(code);
}

void SetProcessEndForTests(std::function<void(int code)> end) { g_processEnd = std::move(end); }

void SetupApplication() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return;
  app->setQuitOnLastWindowClosed(false);
  // Dialogs are laid out in fixed pixels: one style everywhere keeps them fitting.
  if (QStyle* fusion = QStyleFactory::create("Fusion")) app->setStyle(fusion);
  QFont font("IPAPGothic");
  font.setPointSize(10);
  app->setFont(font);
  // The program speaks Japanese; so do Qt's own dialogs and buttons, and
  // what they take from the locale (the file types of the file dialog).
  auto* translator = new QTranslator(app);
  if (translator->load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    app->installTranslator(translator);
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  } else {
    delete translator;
  }
}

}  // namespace vmx::win

namespace {

// While the window system starts: its messages are held back, and a fatal
// one (no display could be opened) becomes the program's own line and exit
// status 1 instead of Qt's abort.
QtMessageHandler g_previousHandler = nullptr;
std::vector<std::pair<QtMsgType, QString>> g_heldMessages;

void StartupMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", vmx::win::NoDisplayMessage(std::getenv("DISPLAY")).c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  g_heldMessages.emplace_back(type, text);
}

// A request to end is a byte in this pipe, written by the handler (all it
// may do) and read on the message loop's thread.
int g_endPipe[2] = {-1, -1};

extern "C" void OnEndSignal(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  (void)!::write(g_endPipe[1], &byte, 1);
  errno = saved;
}

void TakeEndSignals(QObject* parent) {
  if (::pipe2(g_endPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_endPipe[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char byte = 0;
    if (::read(g_endPipe[0], &byte, 1) != 1) return;
    vmx::win::EndAsRequested(static_cast<unsigned char>(byte));
  });
  struct sigaction sa {};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(s, &sa, nullptr);
}

}  // namespace

int AfxWinMain(int argc, char** argv) {
  const std::string platform = vmx::win::PreferredPlatform(std::getenv("QT_QPA_PLATFORM"),
                                                           std::getenv("WAYLAND_DISPLAY"),
                                                           std::getenv("XDG_SESSION_TYPE"), std::getenv("DISPLAY"));
  if (!platform.empty()) ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  if (vmx::win::NoDisplayServer(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
    std::fprintf(stderr, "%s\n", vmx::win::NoDisplayMessage(nullptr).c_str());
    return 1;
  }
  g_previousHandler = qInstallMessageHandler(StartupMessages);
  QApplication qapp(argc, argv);
  qInstallMessageHandler(g_previousHandler);
  for (const auto& [type, text] : g_heldMessages) qt_message_output(type, QMessageLogContext(), text);
  g_heldMessages.clear();
  vmx::win::SetupApplication();
  TakeEndSignals(&qapp);
  vmx::win::QtServices services;
  vmx::UserServices* previous = vmx::InstallServices(&services);

  int code = 1;
  if (CWinApp* app = AfxGetApp()) {
    // Ties the windows to the desktop entry of the same name (its icon, its
    // place in the task bar).
    QGuiApplication::setDesktopFileName(QString::fromStdString(app->m_strExeName));
    vmx::win::RunScriptedActions(std::getenv("VMX_TEST_ACTIONS"));
    if (app->InitInstance()) {
      code = app->Run();
    } else {
      app->ExitInstance();  // a failed start stays a failure, whatever it returns
    }
  }
  vmx::InstallServices(previous);
  return code;
}
