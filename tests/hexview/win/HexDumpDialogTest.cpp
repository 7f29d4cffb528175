// The hex dump viewer driven as a user drives it: opening files through the
// file dialog, paging with the scroll bar, and the failures on the way.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "framework/win/FileDialog.h"
#include "framework/win/TestSeams.h"
#include "hexview/win/HexDumpDialog.h"
#include "platform/UserServices.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using vmx::RecordingServices;

constexpr UINT kExclamation = 0x30;

class HexDumpDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    vmx::win::EnsureApplication(vmx::res::Install);
    vmx::win::ResetFileDialogFolder();
    dir = fs::temp_directory_path() /
          ("vmx-hexview-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    vmx::win::ProcessEvents();
    fs::remove_all(dir);
  }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
  // Runs the viewer modally; body works it as the user would.
  void Run(const std::function<void(CHexDumpDialog&)>& body, CPoint anchor = CPoint(100, 80)) {
    CHexDumpDialog viewer(anchor);
    vmx::win::ScopedModalHook hook([&](CDialog& d) { body(static_cast<CHexDumpDialog&>(d)); });
    viewer.DoModal();
    EXPECT_EQ(hook.Calls(), 1);
  }
  void Open(CHexDumpDialog& v, const std::string& path) {
    ui.QueueFileDialogAnswer(path);
    vmx::win::Click(v, IDC_HEXOPEN);
  }
  static std::string Text(CHexDumpDialog& v) { return v.m_edit.GetWindowText(); }
  static std::string FirstOffsets(CHexDumpDialog& v) {  // offset of each line shown
    std::string offsets;
    const std::string text = Text(v);
    for (std::size_t at = 0; at < text.size(); at = text.find("\r\n", at) + 2)
      offsets += (offsets.empty() ? "" : " ") + text.substr(at, 4);
    return offsets;
  }
  static int ScrollPos(CHexDumpDialog& v) { return v.m_scrollBar.GetScrollPos(); }

  fs::path dir;
  vmx::ScopedRecordingServices ui;
};

TEST_F(HexDumpDialog, OpensBesideThePanelEmptyWithTheFocusOnCancel) {
  Run(
      [&](CHexDumpDialog& v) {
        CRect outer;
        v.GetWindowRect(&outer);
        EXPECT_EQ(CPoint(outer.left, outer.top), CPoint(310, 215));
        EXPECT_EQ(vmx::win::FocusedControlId(v), IDCANCEL);
        EXPECT_EQ(Text(v), "");
        EXPECT_FALSE(v.m_scrollBar.IsWindowVisible());
        // Scrolling with no file open changes nothing.
        v.OnVScroll(SB_PAGEDOWN, 0, &v.m_scrollBar);
        EXPECT_EQ(v.m_nTopLine, 0u);
        EXPECT_EQ(Text(v), "");
      },
      CPoint(300, 200));
  EXPECT_TRUE(ui.events.empty());
}

TEST_F(HexDumpDialog, OpenShowsTheFirstScreenOfTheFileChosen) {
  const std::string seventeen = Write("voice.syx", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0x00, 0x7F, 0x00, 0x41,
                                                    0xF7, 0x41, 0x42, 0x43, 0x20, 0x7E, 0x80});
  const std::string abc = Write("abc.txt", {'a', 'b', 'c'});
  Run([&](CHexDumpDialog& v) {
    Open(v, seventeen);
    EXPECT_EQ(Text(v),
              "0000 F0 41 10 42 12 00 00 7F 00 41 F7 41 42 43 20 7E .A.B.....A.ABC ~\r\n"
              "0010 80 " + std::string(45, ' ') + ".\r\n");
    EXPECT_EQ(v.m_nLines, 2u);
    EXPECT_FALSE(v.m_scrollBar.IsWindowVisible());
    Open(v, abc);  // the next file replaces it
    EXPECT_EQ(Text(v), "0000 61 62 63 " + std::string(39, ' ') + "abc\r\n");
  });
  ASSERT_EQ(ui.events.size(), 2u);
  vmx::FileDialogRequest want;
  want.open = true;
  want.defaultExt = "blk";
  want.flags = OFN_HIDEREADONLY;
  want.filter = "Bulk Dump(*.blk)|*.blk|Bulk Dump(*.syx)|*.syx|Bulk Dump(*.dmp)|*.dmp|All Files(*.*)|*.*||";
  EXPECT_EQ(ui.events[0].kind, RecordingServices::Kind::FileDialog);
  EXPECT_EQ(ui.events[0].dialog, want);
}

TEST_F(HexDumpDialog, TheScrollBarShowsOnlyAbove16Lines) {
  struct Case {
    std::size_t bytes;
    bool bar;
    int max;
  } cases[] = {{0, false, 0}, {256, false, 0}, {257, true, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string path = Write("f" + std::to_string(c.bytes), Bytes(c.bytes, 0x55));
    Run([&](CHexDumpDialog& v) {
      Open(v, path);
      EXPECT_EQ(v.m_scrollBar.IsWindowVisible() != FALSE, c.bar);
      if (c.bytes == 0) {
        EXPECT_EQ(Text(v), "");  // an empty file is no error
      }
      if (!c.bar) return;
      int lo = -1, hi = -1;
      v.m_scrollBar.GetScrollRange(&lo, &hi);
      EXPECT_EQ(lo, 0);
      EXPECT_EQ(hi, c.max);
      EXPECT_EQ(ScrollPos(v), 0);
      vmx::win::Scroll(v, IDC_HEXSCROLL, SB_PAGEDOWN);  // to top line 16: one line, one byte
      EXPECT_EQ(Text(v), "0100 55 " + std::string(45, ' ') + "U\r\n");
    });
  }
  EXPECT_TRUE(ui.BoxTexts().empty());
}

TEST_F(HexDumpDialog, PagingThroughTwentyLines) {
  const std::string path = Write("twenty", Bytes(20 * 16, 0x41));
  Run([&](CHexDumpDialog& v) {
    Open(v, path);
    struct Step {
      const char* what;
      UINT code;
      int pos;
      std::uint64_t top;
      const char* offsets;
    } steps[] = {
        {"page down", SB_PAGEDOWN, 0, 16, "0100 0110 0120 0130"},
        {"page down shows the last line alone", SB_PAGEDOWN, 0, 19, "0130"},
        {"line down stays on the last line", SB_LINEDOWN, 0, 19, "0130"},
        {"SB_BOTTOM brings back the first screen", SB_BOTTOM, 0, 0, nullptr},
        {"line down", SB_LINEDOWN, 0, 1, nullptr},
        {"SB_TOP keeps the top line", SB_TOP, 0, 1, nullptr},
        {"line up", SB_LINEUP, 0, 0, nullptr},
        {"page up at the start", SB_PAGEUP, 0, 0, nullptr},
        {"thumb dragged: nothing yet", SB_THUMBTRACK, 7, 0, nullptr},
        {"thumb let go", SB_THUMBPOSITION, 7, 7, nullptr},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      vmx::win::Scroll(v, IDC_HEXSCROLL, s.code, s.pos);
      EXPECT_EQ(v.m_nTopLine, s.top);
      EXPECT_EQ(ScrollPos(v), static_cast<int>(s.top));
      const std::uint64_t shown = std::min<std::uint64_t>(16, 20 - s.top);
      std::string offsets;
      for (std::uint64_t i = 0; i < shown; ++i) {
        char o[8];
        std::snprintf(o, sizeof o, "%s%04X", i ? " " : "", static_cast<unsigned>((s.top + i) * 16));
        offsets += o;
      }
      if (s.offsets) {
        EXPECT_EQ(offsets, s.offsets);
      }
      EXPECT_EQ(FirstOffsets(v), offsets);
    }
  });
}

// The wheel over the text and the paging keys, in the text or on a button,
// page as the scroll bar's codes do: three lines a notch, a line an arrow, a
// screen a page key.
TEST_F(HexDumpDialog, TheWheelAndThePagingKeysScrollLikeTheBar) {
  const std::string path = Write("forty", Bytes(40 * 16, 0x41));
  Run([&](CHexDumpDialog& v) {
    Open(v, path);
    struct Step {
      const char* what;
      std::function<void()> act;
      std::uint64_t top;
    } steps[] = {
        {"a notch down over the text", [&] { vmx::win::Wheel(v, IDC_HEXTEXT, -WHEEL_DELTA); }, 3},
        {"a notch up", [&] { vmx::win::Wheel(v, IDC_HEXTEXT, WHEEL_DELTA); }, 0},
        {"half a notch does not yet make a line", [&] { vmx::win::Wheel(v, IDC_HEXTEXT, -WHEEL_DELTA / 6); }, 0},
        {"the other half makes one", [&] { vmx::win::Wheel(v, IDC_HEXTEXT, -WHEEL_DELTA / 6); }, 1},
        {"Page Down on the focused button", [&] { vmx::win::PressKey(v, VK_NEXT); }, 17},
        {"Page Down at the end shows the last line", [&] { vmx::win::PressKey(v, VK_NEXT); }, 33},
        {"Page Down clamps to the last line", [&] { vmx::win::PressKey(v, VK_NEXT); }, 39},
        {"Up", [&] { vmx::win::PressKey(v, VK_UP); }, 38},
        {"Page Up", [&] { vmx::win::PressKey(v, VK_PRIOR); }, 22},
        {"Down", [&] { vmx::win::PressKey(v, VK_DOWN); }, 23},
        {"Page Up in the text", [&] { v.m_edit.SetFocus(); vmx::win::PressKey(v, VK_PRIOR); }, 7},
        {"Down in the text", [&] { vmx::win::PressKey(v, VK_DOWN); }, 8},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      s.act();
      EXPECT_EQ(v.m_nTopLine, s.top);
      EXPECT_EQ(ScrollPos(v), static_cast<int>(s.top));
      EXPECT_EQ(FirstOffsets(v).substr(0, 4), [&] {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(s.top * 16 % 65536));
        return std::string(buf);
      }());
    }
  });
}

// Regular files only: a FIFO's open would hold the window until a writer
// came, a device's read could go on for ever; each is refused with its cause.
TEST_F(HexDumpDialog, OnlyRegularFilesAreOpened) {
  const std::string fifo = (dir / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Run([&](CHexDumpDialog& v) {
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir.string()}) {
      SCOPED_TRACE(path);
      ui.Clear();
      Open(v, path);
      EXPECT_EQ(ui.BoxTexts().size(), 1u);
      EXPECT_FALSE(v.m_file.IsOpen());
    }
  });
}

TEST_F(HexDumpDialog, AFileThatCannotBeOpenedIsReportedAndTheScreenKept) {
  const std::string abc = Write("abc.txt", Bytes(300, 'a'));
  Run([&](CHexDumpDialog& v) {
    Open(v, abc);
    vmx::win::Scroll(v, IDC_HEXSCROLL, SB_LINEDOWN);
    const std::string shown = Text(v);
    ui.Clear();

    Open(v, (dir / "missing.syx").string());
    EXPECT_EQ(ui.events, (std::vector<RecordingServices::Event>{
                             ui.events.at(0),  // the file dialog
                             RecordingServices::BoxEvent("ファイルが見つかりません", kExclamation),
                             RecordingServices::BeepEvent(kExclamation),  // after the box
                         }));
    EXPECT_EQ(Text(v), shown);
    EXPECT_TRUE(v.m_scrollBar.IsWindowVisible());
    EXPECT_FALSE(v.m_file.IsOpen());  // the previous file is closed
    EXPECT_EQ(v.m_nTopLine, 0u);
    vmx::win::Scroll(v, IDC_HEXSCROLL, SB_PAGEDOWN);  // no file: nothing happens
    EXPECT_EQ(Text(v), shown);

    Open(v, abc);
    ui.Clear();
    ui.QueueFileDialogAnswer(std::nullopt);  // cancelled: as above, without a box
    vmx::win::Click(v, IDC_HEXOPEN);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{});
    EXPECT_FALSE(v.m_file.IsOpen());
    EXPECT_EQ(Text(v).substr(0, 4), "0000");
  });
}

// The open file's descriptor swapped for one that fails: a pipe cannot be
// positioned, a write-only file cannot be read.
TEST_F(HexDumpDialog, APagingFailureIsShownOnceAndTheScreenStays) {
  const std::string path = Write("forty", Bytes(40 * 16, 0x42));
  const std::string writeOnly = Write("wo", {});
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const int unreadable = ::open(writeOnly.c_str(), O_WRONLY);
  ASSERT_GE(unreadable, 0);
  Run([&](CHexDumpDialog& v) {
    Open(v, path);
    vmx::win::Scroll(v, IDC_HEXSCROLL, SB_PAGEDOWN);
    const std::string shown = Text(v);
    const int fd = v.m_file.Handle(), saved = ::dup(fd);
    ui.Clear();

    struct Failure {
      const char* what;
      int with;
      const char* text;
    } failures[] = {
        {"seek", pipeEnds[1], "ファイルをアクセスする際のポインターの設定が間違っています"},
        {"read", unreadable, "ファイルハンドルの設定に誤りがあります"},
    };
    for (const Failure& f : failures) {
      SCOPED_TRACE(f.what);
      ::dup2(f.with, fd);
      for (UINT code : {SB_PAGEDOWN, SB_LINEDOWN, SB_PAGEUP}) vmx::win::Scroll(v, IDC_HEXSCROLL, code);
      EXPECT_EQ(ui.events, (std::vector<RecordingServices::Event>{RecordingServices::BoxEvent(f.text, kExclamation),
                                                                  RecordingServices::BeepEvent(kExclamation)}));
      EXPECT_EQ(Text(v), shown);
      EXPECT_EQ(v.m_nTopLine, 16u);
      EXPECT_EQ(ScrollPos(v), 16);
      // The file back: paging works again, and a later failure is shown again.
      ::dup2(saved, fd);
      vmx::win::Scroll(v, IDC_HEXSCROLL, SB_LINEDOWN);
      vmx::win::Scroll(v, IDC_HEXSCROLL, SB_LINEUP);
      EXPECT_EQ(FirstOffsets(v).substr(0, 4), "0100");
      ui.Clear();
    }
    ::close(saved);
  });
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  ::close(unreadable);
}

// A sparse file past 4 GiB: its true line count, the offsets modulo 65536,
// and a scroll bar that reaches its last line.
TEST_F(HexDumpDialog, AFileOver4GiBPagesToItsLastLine) {
  const std::uint64_t length = 0x100000000ull + 0x25;
  const std::string path = (dir / "huge.bin").string();
  {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const char tail[] = "Velmorax";
    if (::pwrite(fd, tail, 8, static_cast<off_t>(length - 8)) != 8) {
      ::close(fd);
      GTEST_SKIP() << "no room for a sparse file here";
    }
    ::close(fd);
  }
  Run([&](CHexDumpDialog& v) {
    Open(v, path);
    EXPECT_EQ(v.m_nLines, 0x10000003u);
    int lo = -1, hi = -1;
    v.m_scrollBar.GetScrollRange(&lo, &hi);
    EXPECT_EQ(hi, 0x10000002);
    vmx::win::Scroll(v, IDC_HEXSCROLL, SB_THUMBPOSITION, hi);
    EXPECT_EQ(v.m_nTopLine, 0x10000002u);
    EXPECT_EQ(Text(v), "0020 6D 6F 72 61 78 " + std::string(33, ' ') + "morax\r\n");
    vmx::win::Scroll(v, IDC_HEXSCROLL, SB_PAGEUP);
    EXPECT_EQ(FirstOffsets(v).substr(0, 9), "FF20 FF30");
  });
  EXPECT_TRUE(ui.BoxTexts().empty());
}

// Every byte value shown: a full screen fits the text area without scrolling,
// in a fixed-pitch font, and the characters come back as they were put in.
TEST_F(HexDumpDialog, AFullScreenFitsTheTextAreaInAFixedPitchFont) {
  Bytes all(256);
  for (int b = 0; b < 256; ++b) all[b] = static_cast<std::uint8_t>(b);
  const std::string path = Write("all", all);
  Run([&](CHexDumpDialog& v) {
    Open(v, path);
    vmx::win::ProcessEvents();
    QPlainTextEdit* edit = nullptr;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* e = qobject_cast<QPlainTextEdit*>(w); e && e->isVisible()) edit = e;
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(edit->horizontalScrollBar()->maximum(), 0);
    const QFontMetricsF m(edit->font());
    for (char c = 0x20; c <= 0x7E; ++c) EXPECT_EQ(m.horizontalAdvance(QChar(c)), m.horizontalAdvance('0')) << c;
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(Text(v), v.m_text);
  });
}

// VMX_SCREENSHOT_DIR=<dir> keeps a picture of the viewer on a dump file.
TEST_F(HexDumpDialog, Screenshot) {
  const char* out = std::getenv("VMX_SCREENSHOT_DIR");
  if (!out) GTEST_SKIP() << "VMX_SCREENSHOT_DIR not set";
  Bytes dump = {0xF0, 0x43, 0x00, 0x09, 0x20, 0x00};
  for (int i = 0; i < 600; ++i) dump.push_back(static_cast<std::uint8_t>(i % 3 ? (i * 5) & 0x7F : 'A' + i % 26));
  dump.push_back(0xF7);
  const std::string path = Write("bank.syx", dump);
  Run([&](CHexDumpDialog& v) {
    Open(v, path);
    EXPECT_TRUE(vmx::win::SaveScreenshot(v, std::string(out) + "/hexdump.png"));
  });
}

}  // namespace
