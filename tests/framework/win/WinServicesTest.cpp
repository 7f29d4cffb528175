// File dialogs, help, message boxes, the platform choice and the rules the
// framework applies as plain functions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMessageBox>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/win/FileDialog.h"
#include "framework/win/QtServices.h"
#include "tests/framework/win/support/WinFixture.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/SourceDir.h"

namespace {

using namespace wintest;
namespace fs = std::filesystem;

// Label and pattern alternate, separated by |, and a double || closes the list.
constexpr const char* kDumpFilter =
    "Bulk Dump(*.blk)|*.blk|Bulk Dump(*.syx)|*.syx|Bulk Dump(*.dmp)|*.dmp|All Files(*.*)|*.*||";

TEST(NameFilters, LabelsAsGivenEachPatternOnce) {
  using F = vmx::win::NameFilter;
  using V = std::vector<F>;
  // As a wildcard "*.*" would miss names without a dot, so the all-files pattern is expected as
  // "*".
  EXPECT_EQ(vmx::win::NameFilters(kDumpFilter), (V{F{"Bulk Dump(*.blk)", {"*.blk"}}, F{"Bulk Dump(*.syx)", {"*.syx"}},
                                                   F{"Bulk Dump(*.dmp)", {"*.dmp"}}, F{"All Files(*.*)", {"*"}}}));
  // A semicolon separates several patterns under one label.
  EXPECT_EQ(vmx::win::NameFilters("Text|*.txt;*.ini||"), (V{F{"Text", {"*.txt", "*.ini"}}}));
  EXPECT_TRUE(vmx::win::NameFilters("").empty());
}

TEST(PreferredPlatform, X11FirstUnderWaylandWhenADisplayIsThere) {
  // The first four members are the arguments in call order, and a null means the value is absent.
  // A wayland value or a "wayland" session is each enough to get "xcb;wayland", but only with a
  // display and without an explicit qpa.
  struct Case {
    const char *qpa, *wayland, *session, *display, *expected;
  } cases[] = {
      {nullptr, "wayland-0", "wayland", ":0", "xcb;wayland"},
      {nullptr, nullptr, "wayland", ":0", "xcb;wayland"},
      {nullptr, "wayland-0", nullptr, nullptr, ""},  // no XWayland: Wayland it is
      {"wayland", "wayland-0", "wayland", ":0", ""},  // the user's explicit choice
      {nullptr, nullptr, "x11", ":0", ""},
      {"", nullptr, nullptr, ":0", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vmx::win::PreferredPlatform(c.qpa, c.wayland, c.session, c.display), c.expected)
        << (c.wayland ? c.wayland : "-") << " " << (c.session ? c.session : "-");
}

TEST(CaptionReachable, SomeOfTheCaptionMustLieOnAScreen) {
  // Two screens side by side: the second starts at x = 1920 and is 1024 high, against 1080 for the
  // first.
  const CRect screens[] = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
  // The captions are all 428 wide and 20 high. With 128 columns left on the screen one still
  // counts as reachable, with 18 it does not; 4 of its 20 rows are too few as well, even at full
  // width. The caption across both screens has 120 columns on the first and 308 on the second.
  struct Case {
    const char* name;
    CRect caption;
    bool reachable;
  } cases[] = {
      {"on the first screen", {50, 100, 478, 120}, true},
      {"partly off the left edge", {-300, 100, 128, 120}, true},
      {"on the second screen", {2500, 500, 2928, 520}, true},
      {"across both screens", {1800, 10, 2228, 30}, true},
      {"on a screen that is gone", {3300, 100, 3728, 120}, false},
      {"above every screen", {50, -400, 478, -380}, false},
      {"only a sliver left", {-410, 100, 18, 120}, false},
      {"only the bottom pixels show", {50, -16, 478, 4}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CaptionReachable(c.caption, screens, 2), c.reachable) << c.name;
}

// The queued answers are handed to the file dialogs in order, and each request is kept in
// ui.events. As a fixture member, ui is in place before SetUp runs and stays until after TearDown.
class Services : public WinTest {
 protected:
  vmx::ScopedRecordingServices ui;
};

TEST_F(Services, SaveDialogAddsTheDefaultExtensionToANameWithoutOne) {
  ui.QueueFileDialogAnswer("/tmp/dumps/voice");
  ui.QueueFileDialogAnswer("/tmp/dumps/voice.syx");
  // An empty optional is the user's cancel; it goes to the third dialog below.
  ui.QueueFileDialogAnswer(std::nullopt);
  // "voice" has no extension and gets the default "blk"; "voice.syx" keeps its own.
  for (const char* expected : {"/tmp/dumps/voice.blk", "/tmp/dumps/voice.syx"}) {
    CFileDialog dlg(FALSE, "blk", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kDumpFilter);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), expected);
  }
  CFileDialog cancelled(FALSE, "blk", nullptr, 0, kDumpFilter);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  // An assertion rather than an expectation, since events[0] is read next.
  ASSERT_EQ(ui.events.size(), 3u);
  // The null file name given to the constructor arrives in the request as an empty string.
  const vmx::FileDialogRequest asked{false, "blk", "", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kDumpFilter, ""};
  EXPECT_EQ(ui.events[0].dialog, asked);
}

TEST_F(Services, EachDialogOpensInTheFolderOfTheFileChosenLast) {
  // The folder is remembered outside the dialog objects, so it has to be cleared before the first
  // request can be expected to carry none.
  vmx::win::ResetFileDialogFolder();
  ui.QueueFileDialogAnswer("/tmp/dumps/voice.syx");
  ui.QueueFileDialogAnswer(std::nullopt);  // a cancel moves nothing
  ui.QueueFileDialogAnswer("/srv/bank/all.blk");
  ui.QueueFileDialogAnswer(std::nullopt);
  // Each dialog is a temporary, so nothing but the remembered folder links them, and open and save
  // dialogs share it. The first starts with none and picks a file in /tmp/dumps; the second opens
  // there and is cancelled; the third therefore opens there too and picks from /srv/bank, where
  // the fourth opens.
  for (BOOL open : {TRUE, FALSE, FALSE, TRUE}) CFileDialog(open, "blk", nullptr, 0, kDumpFilter).DoModal();
  std::vector<std::string> folders;
  for (const auto& e : ui.events) folders.push_back(e.dialog.folder);
  EXPECT_EQ(folders, (std::vector<std::string>{"", "/tmp/dumps", "/tmp/dumps", "/srv/bank"}));
  vmx::win::ResetFileDialogFolder();
}

TEST_F(Services, OpenDialogKeepsAnExistingFileWithoutExtension) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("vmx-open-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "plain") << "x";
  std::ofstream(dir / "only.blk") << "x";
  // "plain" exists as typed and is kept. "only" does not exist, so the default extension is added,
  // which gives the existing "only.blk".
  ui.QueueFileDialogAnswer((dir / "plain").string());
  ui.QueueFileDialogAnswer((dir / "only").string());
  for (const fs::path& expected : {dir / "plain", dir / "only.blk"}) {
    CFileDialog dlg(TRUE, "blk", nullptr, OFN_HIDEREADONLY, kDumpFilter);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), expected.string());
  }
  fs::remove_all(dir);
}

TEST_F(Services, HelpOpensThePageOrSaysWhyNot) {
  CWinApp app("Velmorax");
  app.m_strHelpFilePath = vmx::test::SourceDir() + "/res/help/index.html";
  EXPECT_TRUE(app.WinHelp(0, HELP_INDEX));
  ASSERT_EQ(ui.events.size(), 1u);
  EXPECT_EQ(ui.events[0].kind, vmx::RecordingServices::Kind::Help);
  EXPECT_EQ(ui.events[0].text, app.m_strHelpFilePath);

  // Drops the Help event, so the comparison below covers the failing call alone.
  ui.Clear();
  app.m_strHelpFilePath = "/nonexistent/velmorax/help/index.html";
  EXPECT_FALSE(app.WinHelp(0, HELP_INDEX));
  using R = vmx::RecordingServices;
  // The whole list is compared: the beep comes before the box, and no Help event is recorded for a
  // page that is not there.
  EXPECT_EQ(ui.events, (std::vector<R::Event>{
                           R::BeepEvent(MB_ICONEXCLAMATION),
                           R::BoxEvent("ヘルプを表示できません。\n/nonexistent/velmorax/help/index.html",
                                       MB_ICONEXCLAMATION)}));
}

TEST_F(Services, QtMessageBoxIsCaptionedOwnedAndOkOnlyWhileTimersRun) {
  CWinApp app;  // the title from the string resource
  vmx::RegisterString(AFX_IDS_APP_TITLE, "Velmorax");
  TestDialog panel;
  ASSERT_TRUE(panel.Create(kTemplate));
  // The box takes its parent from the application's main window, which the owner check below
  // relies on.
  app.m_pMainWnd = &panel;
  int ticks = 0;
  QString title, text;
  QWidget* owner = nullptr;
  int buttons = 0;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // MessageBox blocks until the box is closed, so the box has to be examined from this timer,
  // inside its modal loop. The values are copied out because the box is gone when the call
  // returns.
  panel.onTimer = [&](UINT) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Only ticks with the box open are counted. Waiting for the second one shows that the timer
    // goes on running under the modal box.
    if (!box || ++ticks < 2) return;
    title = box->windowTitle();
    text = box->text();
    owner = box->parentWidget();
    buttons = static_cast<int>(box->buttons().size());
    icon = box->icon();
    box->accept();
  };
  panel.SetTimer(1, 1);
  // If the panel's timer does not run, this closes the box after 20 s, and the checks fail instead
  // of the test hanging.
  QTimer::singleShot(20000, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  // The real Qt implementation, called directly and not through the recording services of the
  // fixture.
  vmx::win::QtServices qt;
  EXPECT_EQ(qt.MessageBox("<b>ファイル</b>が見つかりません", MB_ICONEXCLAMATION), IDOK);
  panel.KillTimer(1);
  EXPECT_EQ(title, "Velmorax");
  EXPECT_EQ(text, "<b>ファイル</b>が見つかりません");  // shown as plain text
  // The window handle holds the address of the QWidget, so the two can be compared as pointers.
  EXPECT_EQ(owner, reinterpret_cast<QWidget*>(panel.m_hWnd));
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(icon, QMessageBox::Warning);
  panel.DestroyWindow();
}

// Qt's own open dialog on folder with filter, while look, tried every 10 ms,
// says it is not done yet (it rejects the dialog when it is); closed after
// 30 s whatever look says.
void OpenWhile(const std::function<bool()>& look, const std::string& filter, const std::string& folder) {
  // FileDialog below blocks, so this timer fires from the dialog's own event loop.
  QTimer poll;
  int tries = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // 2000 tries at 10 ms are about 20 s, so polling gives up before the dialog is closed at 30 s.
    if (look() || ++tries > 2000) poll.stop();
  });
  poll.start(10);
  QTimer::singleShot(30000, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  vmx::win::QtServices qt;
  // Rejecting and closing both give no file name, so this passes even if look never succeeded. The
  // caller has to check what look stored.
  EXPECT_EQ(qt.FileDialog({true, "", "", 0, filter, folder}), std::nullopt);
}

// The dialog's type column speaks the program's language, whatever the
// session's: a folder as Qt's own dialog names one, a file by its kind.
TEST(QtFileDialog, TypeColumnIsJapaneseForFoldersAndFiles) {
  // A plain TEST has no WinTest::SetUp, so the application has to be set up here before any widget
  // is made.
  vmx::win::EnsureApplication(RegisterTestTemplate);
  vmx::test::ScratchDir dir;
  std::filesystem::create_directory(dir.Path("bank"));
  dir.Write("notes.txt", "x");
  std::map<std::string, QString> types;
  // Runs again and again until the dialog, its model and both types are there, as QFileSystemModel
  // reads the folder in the background. The results go into types because the dialog does not
  // outlive the call.
  const auto look = [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    auto* model = dialog ? dialog->findChild<QFileSystemModel*>() : nullptr;
    if (!model) return false;
    for (const char* name : {"bank", "notes.txt"}) {
      const QModelIndex at = model->index(QString::fromStdString(dir.Path(name)));
      // An entry not listed yet leaves an empty string, which makes the check below ask for
      // another try.
      types[name] = at.isValid() ? model->type(at) : QString();
    }
    if (types["bank"].isEmpty() || types["notes.txt"].isEmpty()) return false;
    dialog->reject();
    return true;
  };
  OpenWhile(look, "All Files(*.*)|*.*||", dir.Root().string());
  EXPECT_EQ(types["bank"].toStdString(), "フォルダ");
  EXPECT_EQ(types["notes.txt"].toStdString(), "平文テキストドキュメント");
}

// A Japanese type and a date fit their columns, which Qt's own widths cut short.
TEST(QtFileDialog, DetailColumnsShowTheirWholeText) {
  vmx::win::EnsureApplication(RegisterTestTemplate);
  vmx::test::ScratchDir dir;
  std::filesystem::create_directory(dir.Path("bank"));
  dir.Write("voice.mid", "MThd");
  std::vector<std::string> cut;
  bool seen = false;
  const auto look = [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    auto* model = dialog ? dialog->findChild<QFileSystemModel*>() : nullptr;
    // "treeView" is the object name Qt gives the detail view in its own file dialog.
    auto* view = dialog ? dialog->findChild<QTreeView*>("treeView") : nullptr;
    if (!model || !view) return false;
    const QFontMetrics fm(view->font());
    for (const char* name : {"bank", "voice.mid"}) {
      // In QFileSystemModel column 2 is the type and column 3 the date of the last change.
      for (int column : {2, 3}) {
        const QModelIndex at = model->index(QString::fromStdString(dir.Path(name)), column);
        const QString text = at.isValid() ? model->data(at).toString() : QString();
        if (text.isEmpty()) return false;  // not listed yet
        // Measured in the view's own font: a text wider than its column would be drawn shortened.
        if (fm.horizontalAdvance(text) > view->header()->sectionSize(column))
          cut.push_back(std::string(name) + ": " + text.toStdString());
      }
    }
    // An empty cut list could also mean that nothing was ever measured; seen tells the two apart.
    seen = true;
    dialog->reject();
    return true;
  };
  OpenWhile(look, "MIDI File(*.mid)|*.mid||", dir.Root().string());
  EXPECT_TRUE(seen);
  // The streamed part is evaluated only when the check fails, and then cut has a first element.
  EXPECT_TRUE(cut.empty()) << cut.front();
}

TEST(MessageMap, TableDispatchesByMessageIdAndCode) {
  // Plain structs are enough here: the table needs an object with the handlers, not a real window.
  struct Base {
    std::vector<std::string> calls;
    void Ok() { calls.push_back("base ok"); }
  };
  struct Window : Base {
    void Select() { calls.push_back("select"); }
    void Timer(UINT id) { calls.push_back("timer " + std::to_string(id)); }
  };
  namespace on = vmx::on;
  const vmx::MessageMap<Window> map = {
      on::Notify(11, LBN_SELCHANGE, &Window::Select),
      on::Clicked(IDOK, &Base::Ok),  // written for the base class
      on::Timer(&Window::Timer),
  };
  Window w;
  // What code means depends on the message: for WM_COMMAND it is the notification code, for
  // WM_TIMER the timer's id, so sending 3 gives "timer 3".
  const auto send = [&](UINT message, int id, UINT code) {
    vmx::Msg m;
    m.message = message;
    m.id = id;
    m.code = code;
    return map.Dispatch(w, m);
  };
  EXPECT_TRUE(send(WM_COMMAND, 11, LBN_SELCHANGE));
  // Right control with the wrong code, then right code with the wrong control: an entry needs both
  // to match.
  EXPECT_FALSE(send(WM_COMMAND, 11, LBN_DBLCLK));
  EXPECT_FALSE(send(WM_COMMAND, 12, LBN_SELCHANGE));
  EXPECT_TRUE(send(WM_COMMAND, IDOK, BN_CLICKED));
  EXPECT_TRUE(send(WM_TIMER, 0, 3));
  // A message without an entry returns false, which lets a window's OnWndMsg pass it on to its
  // base class.
  EXPECT_FALSE(send(WM_PAINT, 0, 0));
  EXPECT_EQ(w.calls, (std::vector<std::string>{"select", "base ok", "timer 3"}));
}

}  // namespace
