// SEND end to end: the file dialog answered by the recorder, the status line
// while the dump goes out and after it, and the boxes of a failed send.
#include <sys/stat.h>

#include <csignal>

#include <gtest/gtest.h>

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "status/AppCatalogue.h"
#include "dump/Smf.h"
#include "framework/win/FileDialog.h"
#include "framework/win/TestSeams.h"
#include "midi/MidiCatalogue.h"
#include "res/ResourceIds.h"
#include "platform/midi/Pacer.h"
#include "tests/app/win/support/AppFixture.h"
#include "tests/support/Bytes.h"
#include "tests/support/RecordingMidi.h"

namespace {

using namespace apptest;
using Event = vmx::RecordingServices::Event;
using vmx::test::Bytes;

// Notes what the status line says when the wait cursor goes on: the moment
// the send begins.
class StatusAtSend : public vmx::RecordingServices {
 public:
  explicit StatusAtSend(vmx::RecordingServices& inner) : m_inner(inner) {}
  void SetWaitCursor(bool on) override {
    if (on && panel) duringSend = panel->GetDlgItemText(IDC_STATUS);
    m_inner.SetWaitCursor(on);
  }
  void Beep(UINT type) override { m_inner.Beep(type); }
  int MessageBox(const std::string& text, UINT type) override { return m_inner.MessageBox(text, type); }
  std::optional<std::string> FileDialog(const vmx::FileDialogRequest& r) override { return m_inner.FileDialog(r); }

  CControlPanel* panel = nullptr;
  std::string duringSend = "(not sent)";

 private:
  vmx::RecordingServices& m_inner;
};

class SendCommand : public AppTest {
 protected:
  void SetUp() override {
    ::setenv("VELMORAX_MIDI_RATE", "0", 1);
    AppTest::SetUp();
    WriteSettings("[MIDI device ID]\nOut=0\nIn=0\n");
    Start();
    ui.Clear();
    spy.panel = Panel();
    previous = vmx::InstallServices(&spy);
  }
  void TearDown() override {
    vmx::InstallServices(previous);
    AppTest::TearDown();
    ::unsetenv("VELMORAX_MIDI_RATE");
  }
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Fifo(const std::string& name) {
    const std::string path = dir + "/" + name;
    ::mkfifo(path.c_str(), 0600);
    return path;
  }
  std::string Status() { return Panel()->GetDlgItemText(IDC_STATUS); }
  void Send(const std::string& answer) {
    ui.QueueFileDialogAnswer(answer);
    vmx::win::Click(*Panel(), IDC_SEND);
    vmx::win::ProcessEvents();
  }

  StatusAtSend spy{ui};
  vmx::UserServices* previous = nullptr;
};

TEST_F(SendCommand, SendingShowsProgressThenSuccess) {
  Send(File("voice.syx", "\xF0\x7D\x01\x02\xF7\xF0\x7D\x03\xF7"));
  const vmx::FileDialogRequest asked{true, "blk", "", OFN_HIDEREADONLY,
                                     "Bulk Dump(*.blk)|*.blk|Bulk Dump(*.syx)|*.syx|Bulk Dump(*.dmp)|*.dmp|"
                                     "All Files(*.*)|*.*|MIDI File(*.mid)|*.mid|Hex Text(*.txt)|*.txt||", ""};
  ASSERT_FALSE(ui.events.empty());
  EXPECT_EQ(ui.events.front().kind, vmx::RecordingServices::Kind::FileDialog);
  EXPECT_EQ(ui.events.front().dialog, asked);
  EXPECT_EQ(spy.duringSend, "送信中...");
  EXPECT_EQ(Status(), "送信が正常に終了しました");
  EXPECT_TRUE(ui.BoxTexts().empty());
  // The hourglass came and went around the send.
  std::vector<bool> cursor;
  for (const auto& e : ui.events)
    if (e.kind == vmx::RecordingServices::Kind::WaitCursor) cursor.push_back(e.on);
  EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
}

// Opened with a dump (velmorax FILE): nothing goes out until SEND, whose first
// dialog opens in the file's folder with it chosen; later ones as before.
TEST_F(SendCommand, AFileThePanelWasOpenedWithIsPreselectedOnceBySend) {
  const std::string path = File("opened.syx", "\xF0\x7D\x01\xF7");
  Panel()->m_sendFile = path;
  vmx::win::ProcessEvents();
  EXPECT_EQ(spy.duringSend, "(not sent)");
  EXPECT_TRUE(ui.events.empty());

  Send(path);
  ASSERT_FALSE(ui.events.empty());
  EXPECT_EQ(ui.events.front().dialog.folder, dir);
  EXPECT_EQ(ui.events.front().dialog.initialName, "opened.syx");
  EXPECT_EQ(Status(), "送信が正常に終了しました");

  ui.Clear();
  Send("");
  ASSERT_FALSE(ui.events.empty());
  EXPECT_EQ(ui.events.front().dialog.initialName, "");
}

TEST_F(SendCommand, CancelSendsNothing) {
  Send("");
  EXPECT_EQ(spy.duringSend, "(not sent)");
  EXPECT_EQ(Status(), "");
  EXPECT_TRUE(ui.BoxTexts().empty());
}

TEST_F(SendCommand, FailureLeavesTheStatusLineEmptyAndShowsTheBox) {
  struct Case {
    const char* what;
    std::string path;
    std::vector<Event> events;  // after the file dialog and the cursor
  } cases[] = {
      {"not starting with F0", File("bad.blk", "\xF7\x00"),
       {vmx::RecordingServices::BeepEvent(MB_ICONEXCLAMATION), vmx::RecordingServices::BoxEvent(midi_msg::kFileNotF0.textJp, MB_ICONEXCLAMATION)}},
      {"missing file", dir + "/gone.blk",
       {vmx::RecordingServices::BeepEvent(MB_ICONEXCLAMATION), vmx::RecordingServices::BoxEvent("ファイルが見つかりません", MB_ICONEXCLAMATION)}},
      // Reading fails after the open (an unmapped address): the file is
      // read whole before the first block, so it is reported like the checks.
      {"read error", "/proc/self/mem",
       {vmx::RecordingServices::BeepEvent(MB_ICONEXCLAMATION), vmx::RecordingServices::BoxEvent("ハードウェアのエラーです", MB_ICONEXCLAMATION)}},
      // Only regular files: a FIFO without a writer would hold the window.
      {"a FIFO", Fifo("pipe.blk"),
       {vmx::RecordingServices::BeepEvent(MB_ICONEXCLAMATION), vmx::RecordingServices::BoxEvent("パスの指定がおかしいです", MB_ICONEXCLAMATION)}},
      {"a folder", dir,
       {vmx::RecordingServices::BeepEvent(MB_ICONEXCLAMATION), vmx::RecordingServices::BoxEvent("アクセスの禁止されたファイルです", MB_ICONEXCLAMATION)}},
      {"a device", "/dev/zero",
       {vmx::RecordingServices::BeepEvent(MB_ICONEXCLAMATION), vmx::RecordingServices::BoxEvent("パスの指定がおかしいです", MB_ICONEXCLAMATION)}},
  };
  for (const auto& c : cases) {
    ui.Clear();
    spy.duringSend = "(not sent)";
    Send(c.path);
    EXPECT_EQ(spy.duringSend, "送信中...") << c.what;
    EXPECT_EQ(Status(), "") << c.what;
    std::vector<Event> shown;
    for (const auto& e : ui.events)
      if (e.kind == vmx::RecordingServices::Kind::Beep || e.kind == vmx::RecordingServices::Kind::Box)
        shown.push_back(e);
    EXPECT_EQ(shown, c.events) << c.what;
  }
}

// The next dialog opens where the last usable file was, never in the folder
// of one that was refused.
TEST_F(SendCommand, TheFolderOfARefusedFileIsNotKept) {
  Send(File("voice.syx", "\xF0\x7D\x01\xF7"));
  std::filesystem::create_directory(dir + "/fifos");
  Send(Fifo("fifos/pipe.blk"));
  Send("");
  std::vector<std::string> folders;
  for (const auto& e : ui.events)
    if (e.kind == vmx::RecordingServices::Kind::FileDialog) folders.push_back(e.dialog.folder);
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[1], dir);
  EXPECT_EQ(folders[2], dir);
}

TEST_F(SendCommand, NextDialogOpensInTheFolderOfTheFileSentLast) {
  std::filesystem::create_directories(dir + "/bank");
  Send(File("bank/voice.syx", "\xF0\x7D\x01\xF7"));
  Send("");
  std::vector<std::string> folders;
  for (const auto& e : ui.events)
    if (e.kind == vmx::RecordingServices::Kind::FileDialog) folders.push_back(e.dialog.folder);
  EXPECT_EQ(folders, (std::vector<std::string>{"", dir + "/bank"}));
}

// Ended from outside (SIGTERM, SIGHUP) while a dump goes out: the program
// winds the send up as the terminal does before it ends, so the instrument
// is never left inside a message.
class SendEndedFromOutside : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    m_backend.emplace();  // output 0 keeps what goes out
    WriteSettings("[MIDI device ID]\nOut=0\nIn=1\n");
    Start();
    ui.Clear();
    // Three 600-byte messages, each spanning three 256-byte blocks.
    for (int m = 0; m < 3; ++m) m_file += "\xF0\x7D" + std::string(597, static_cast<char>(m + 1)) + "\xF7";
  }
  void TearDown() override {
    m_backend->AfterEachLong(nullptr);
    vmx::win::SetProcessEndForTests(nullptr);
    AppTest::TearDown();
  }
  // SEND of the file with `ends` ends from outside once its first block is
  // out; what had gone out when the process would have ended.
  Bytes SendEndedAfterTheFirstBlock(int ends) {
    const std::string path = dir + "/bank.syx";
    std::ofstream(path, std::ios::binary) << m_file;
    Bytes out;
    vmx::win::SetProcessEndForTests([&](int code) {
      m_codes.push_back(code);
      for (const Bytes& b : m_backend->Longs()) out.insert(out.end(), b.begin(), b.end());
    });
    m_backend->AfterEachLong([ends](std::size_t count) {
      if (count == 1)
        for (int i = 0; i < ends; ++i) vmx::win::EndAsRequested(i ? SIGHUP : SIGTERM);
    });
    ui.QueueFileDialogAnswer(path);
    vmx::win::Click(*Panel(), IDC_SEND);
    return out;
  }
  Bytes File(std::size_t from, std::size_t to) const { return Bytes(m_file.begin() + from, m_file.begin() + to); }

  std::optional<vmx::test::RecordingMidi> m_backend;
  std::string m_file;
  std::vector<int> m_codes;
};

TEST_F(SendEndedFromOutside, OnceTheMessageUnderWayFinishesFirst) {
  EXPECT_EQ(SendEndedAfterTheFirstBlock(1), File(0, 600));
  EXPECT_EQ(m_codes, std::vector<int>{0}) << "ended once, as a normal end";
  EXPECT_TRUE(ui.BoxTexts().empty());
}

TEST_F(SendEndedFromOutside, TwiceTheMessageIsEndedAtOnceWithAnF7) {
  EXPECT_EQ(SendEndedAfterTheFirstBlock(2), vmx::test::Concat(File(0, 256), {0xF7}));
  EXPECT_EQ(m_codes, std::vector<int>{0});
  EXPECT_TRUE(ui.BoxTexts().empty());
}

// Counts what a window is given to paint.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// At the cable's pace, as a user sends.
class LongSend : public AppTest {
 protected:
  void SetUp() override {
    ::setenv("VELMORAX_MIDI_RATE", "3125", 1);
    AppTest::SetUp();
    WriteSettings("[MIDI device ID]\nOut=0\nIn=0\n");
    Start();
    ui.Clear();
  }
  void TearDown() override {
    AppTest::TearDown();
    ::unsetenv("VELMORAX_MIDI_RATE");
  }
};

TEST_F(LongSend, PanelPaintsTicksAndCountsButTakesNoCommandAndClosesAfterwards) {
  // 70 voice dumps of 128 bytes: close to three seconds on the cable.
  std::string dump;
  for (int v = 0; v < 70; ++v) dump += "\xF0\x7D" + std::string(125, static_cast<char>(v)) + "\xF7";
  const std::string path = dir + "/bank.syx";
  std::ofstream(path, std::ios::binary) << dump;

  // The panel's widget, to count its paints as the window system asks for them.
  auto* widget = reinterpret_cast<QWidget*>(Panel()->m_hWnd);
  PaintCounter counter;
  widget->installEventFilter(&counter);
  const int buttons[] = {IDC_SEND, IDC_RCV, IDC_STOP, IDC_PORT, IDC_KEYBOARD, IDC_HELP, IDCANCEL, IDC_HEXDUMP};
  // What HELP and EXIT show, to tell whether they look disabled.
  const auto picture = [&](int id) {
    CRect r;
    Panel()->GetDlgItem(id)->GetWindowRect(&r);
    CPoint corner(r.left, r.top);
    Panel()->ScreenToClient(&corner);
    const vmx::win::WindowPicture all(*Panel());
    std::vector<COLORREF> pixels;
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x) pixels.push_back(all.At(corner.x + x, corner.y + y));
    return pixels;
  };
  const auto helpBefore = picture(IDC_HELP), exitBefore = picture(IDCANCEL);
  bool helpLooked = false, exitLooked = false;  // as usable, during the send
  int ticks = 0;
  bool anyEnabled = false;
  std::vector<std::string> seen;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    ++ticks;
    seen.push_back(Panel()->GetDlgItemText(IDC_STATUS));
    for (int id : buttons) anyEnabled = anyEnabled || Panel()->GetDlgItem(id)->IsWindowEnabled();
    if (ticks == 2) helpLooked = picture(IDC_HELP) == helpBefore, exitLooked = picture(IDCANCEL) == exitBefore;
    Panel()->Invalidate();  // as a window closed over it would
    // The user tries everything: each button, Esc (which ends the program
    // when the panel takes it), and the window's close button once.
    for (int id : buttons) vmx::win::Click(*Panel(), id);
    vmx::win::PressKey(*Panel(), VK_ESCAPE);
    if (ticks == 5) vmx::win::CloseWindow(*Panel());
  });
  tick.start(100);
  ui.QueueFileDialogAnswer(path);
  const auto start = std::chrono::steady_clock::now();
  vmx::win::Click(*Panel(), IDC_SEND);
  const auto took = std::chrono::steady_clock::now() - start;
  tick.stop();
  widget->removeEventFilter(&counter);

  EXPECT_GT(took, std::chrono::milliseconds(2500));
  EXPECT_GE(ticks, 20);
  EXPECT_GE(counter.paints, 10);
  EXPECT_FALSE(anyEnabled);
  EXPECT_FALSE(helpLooked);
  EXPECT_FALSE(exitLooked);
  // "送信中..." with a count on the second line that grows to the whole file.
  std::vector<long> counts;
  for (const std::string& s : seen) {
    const std::string head = "送信中...\n";
    ASSERT_EQ(s.rfind(head, 0), 0u) << s;
    const std::string tail = " / " + std::to_string(dump.size()) + " バイト";
    ASSERT_GT(s.size(), head.size() + tail.size()) << s;
    ASSERT_EQ(s.substr(s.size() - tail.size()), tail) << s;
    counts.push_back(std::stol(s.substr(head.size())));
  }
  ASSERT_FALSE(counts.empty());
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  EXPECT_GT(counts.back(), counts.front());
  EXPECT_LE(counts.back(), static_cast<long>(dump.size()));
  // Nothing the user did ran: no help, no box, the send ended as a success
  // with the panel still there.
  for (const auto& e : ui.events) EXPECT_NE(e.kind, vmx::RecordingServices::Kind::Help);
  EXPECT_TRUE(ui.BoxTexts().empty());
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Panel()->GetDlgItemText(IDC_STATUS), "送信が正常に終了しました");
  EXPECT_FALSE(vmx::win::QuitPosted());
  EXPECT_TRUE(Panel()->GetDlgItem(IDC_SEND)->IsWindowEnabled());
  EXPECT_FALSE(Panel()->GetDlgItem(IDC_STOP)->IsWindowEnabled());
  // The close asked for during the send happens now, asking nothing.
  vmx::win::ProcessEvents();
  EXPECT_TRUE(vmx::win::QuitPosted());
  EXPECT_EQ(Panel(), nullptr);
  EXPECT_TRUE(ui.BoxTexts().empty());
}

}  // namespace

namespace {

// SEND of the other forms of dump file, into a recorder.
class SendForms : public apptest::AppTest {
 protected:
  void SetUp() override {
    ::setenv("VELMORAX_MIDI_RATE", "0", 1);
    AppTest::SetUp();
    recorder = std::make_unique<vmx::test::RecordingMidi>();  // output 0
    WriteSettings("[MIDI device ID]\nOut=0\n");
    Start();
    ui.Clear();
  }
  void TearDown() override {
    AppTest::TearDown();
    recorder.reset();
    ::unsetenv("VELMORAX_MIDI_RATE");
  }
  std::unique_ptr<vmx::test::RecordingMidi> recorder;
};

TEST_F(SendForms, AMidiFileGoesWithItsGapsHexTextAsItsBytesAndAMalformedOneIsRefused) {
  using vmx::test::Bytes;
  const Bytes m1 = {0xF0, 0x7D, 0x01, 0xF7}, m2 = {0xF0, 0x7D, 0x02, 0x02, 0xF7};
  const Bytes smf = vmx::dump::WriteSmf({{0, m1}, {300000, m2}});
  struct Case {
    const char* what;
    std::string name;
    std::string content;
    Bytes arrived;
    std::chrono::milliseconds atLeast;
    std::string countInTheGap;  // the count line while the gap is waited out
    std::string box;
  } cases[] = {
      {"a MIDI file", "song.mid", std::string(smf.begin(), smf.end()), vmx::test::Concat(m1, m2),
       std::chrono::milliseconds(300), "送信中...\n4 / 9 バイト", ""},
      {"hex text", "voice.txt", "F0 7D 01 F7 ; one\n0xF0,0x7D,0x02,0x02,0xF7\n", vmx::test::Concat(m1, m2),
       std::chrono::milliseconds(0), "", ""},
      {"a MIDI file cut short", "cut.mid", std::string(smf.begin(), smf.begin() + 30), {}, std::chrono::milliseconds(0),
       "", "MIDI ファイルが正しくありません。位置 0x0000001E にはチャンクの長さ分のバイト（ファイルが先に終わっています）が必要です"},
      {"hex text with a stray letter", "bad.txt", "F0 7D x1 F7\n", {}, std::chrono::milliseconds(0), "",
       "16進テキストの 1 行 7 桁目には16進 2 桁のバイト（\"0x\" は付けても付けなくても可）が必要です"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder->Clear();
    ui.Clear();
    const std::string path = dir + "/" + c.name;
    std::ofstream(path, std::ios::binary) << c.content;
    std::string seen;
    QTimer look;
    look.setSingleShot(true);
    QObject::connect(&look, &QTimer::timeout, [&] { seen = Panel()->GetDlgItemText(IDC_STATUS); });
    look.start(150);
    ui.QueueFileDialogAnswer(path);
    const auto start = std::chrono::steady_clock::now();
    vmx::win::Click(*Panel(), IDC_SEND);
    const auto took = std::chrono::steady_clock::now() - start;
    vmx::win::ProcessEvents();
    Bytes arrived;
    for (const Bytes& b : recorder->Longs()) arrived.insert(arrived.end(), b.begin(), b.end());
    EXPECT_EQ(arrived, c.arrived);
    EXPECT_GE(took, c.atLeast);
    if (!c.countInTheGap.empty()) {
      EXPECT_EQ(seen, c.countInTheGap) << "the count is of the messages' bytes";
    }
    EXPECT_EQ(Panel()->GetDlgItemText(IDC_STATUS), c.box.empty() ? StatusRecord::RecordText(app_msg::kSent) : "");
    EXPECT_EQ(ui.BoxTexts(), c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
  }
}

// [Send] of the settings file: the pause after each message and the pace.
class SendSettingsFile : public apptest::AppTest {
 protected:
  void TearDown() override {
    AppTest::TearDown();
    ::unsetenv("VELMORAX_MIDI_RATE");
  }
};

TEST_F(SendSettingsFile, ThePauseFollowsEveryMessageAndThePaceIsThePorts) {
  ::unsetenv("VELMORAX_MIDI_RATE");
  WriteSettings("[MIDI device ID]\nOut=0\nIn=0\n[Send]\nInterval=60\nRate=100000\n");
  Start();
  EXPECT_EQ(vmx::midi::MidiRate(), 100000u) << "the ports opened at the start go at the file's pace";
  EXPECT_TRUE(ui.BoxTexts().empty());
  const std::string path = dir + "/three.syx";
  std::ofstream(path, std::ios::binary) << std::string("\xF0\x7D\x01\xF7\xF0\x7D\x02\xF7\xF0\x7D\x03\xF7", 12);
  ui.QueueFileDialogAnswer(path);
  const auto start = std::chrono::steady_clock::now();
  vmx::win::Click(*Panel(), IDC_SEND);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(180)) << "60 ms after each of the three messages";
  EXPECT_EQ(Panel()->GetDlgItemText(IDC_STATUS), StatusRecord::RecordText(app_msg::kSent));
  Exit();
  EXPECT_EQ(vmx::midi::MidiRate(), vmx::midi::kCableBytesPerSecond) << "the pace is the program's while it runs";
}

TEST_F(SendSettingsFile, ValuesThatAreNoNumbersAreToldAndNotUsed) {
  ::unsetenv("VELMORAX_MIDI_RATE");
  WriteSettings("[MIDI device ID]\nOut=0\nIn=0\n[Send]\nInterval=soon\nRate=-5\n");
  Start();
  EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{app_msg::kBadSendSetting.textJp});
  EXPECT_EQ(vmx::midi::MidiRate(), vmx::midi::kCableBytesPerSecond);
  EXPECT_EQ(Panel()->m_midi.m_sendIntervalMs, 0u);
  Exit();
}

}  // namespace
