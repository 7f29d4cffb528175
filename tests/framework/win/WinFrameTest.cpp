// Frame windows of a window class of the program's own.
#include <gtest/gtest.h>

#include "framework/win/FrameWnd.h"
#include "res/Resources.h"
#include "tests/framework/win/support/WinFixture.h"

namespace {

using namespace wintest;
namespace on = vmx::on;
using Log = std::vector<std::string>;

// Writes what happens to it into a Log that the test owns and passes by reference, so the entries
// can still be read once the window object is gone. The tests create it with new and never delete
// it: the "deleted" entry from the destructor shows that the framework did.
class Pad : public CFrameWnd {
 public:
  explicit Pad(Log& log, bool failCreate = false) : m_log(log), m_fail(failCreate) {}
  ~Pad() override { m_log.push_back("deleted"); }

  int OnCreate(CREATESTRUCT* cs) {
    // failCreate refuses only after the base class has run. Returning here skips the log entry and
    // the bar, so a refused window logs nothing but "deleted".
    if (CFrameWnd::OnCreate(cs) == -1 || m_fail) return -1;
    m_log.push_back(std::string("create visible=") + (IsWindowVisible() ? "yes" : "no"));
    m_bar.Create(SBS_VERT | WS_CHILD, CRect(10, 10, 26, 110), this, 0);
    m_bar.SetScrollRange(0, 127, FALSE);
    m_bar.ShowWindow(SW_SHOW);
    return 0;
  }
  void OnLButtonDown(UINT flags, CPoint p) { Mouse("down", flags, p); }
  void OnLButtonUp(UINT flags, CPoint p) { Mouse("up", flags, p); }
  void OnVScroll(UINT code, UINT, CScrollBar* bar) {
    // The address comparison checks that the framework hands over the m_bar object itself, not
    // another wrapper for the same control.
    m_log.push_back("vscroll " + std::to_string(code) + (bar == &m_bar ? " mine" : " other"));
  }

  CScrollBar m_bar;

 protected:
  bool OnWndMsg(vmx::Msg& m) override {
    static const vmx::MessageMap<Pad> map = {
        on::Create(&Pad::OnCreate),
        on::LButtonDown(&Pad::OnLButtonDown),
        on::LButtonUp(&Pad::OnLButtonUp),
        on::VScroll(&Pad::OnVScroll),
    };
    // A message the table takes stops here, which is why OnCreate has to call the base handler
    // itself.
    return map.Dispatch(*this, m) || CFrameWnd::OnWndMsg(m);
  }

 private:
  void Mouse(const char* what, UINT flags, CPoint p) {
    m_log.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y) +
                    ((flags & MK_LBUTTON) ? " left" : ""));
  }
  Log& m_log;
  bool m_fail;
};

class Frame : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    vmx::res::Install();
    cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, AfxLoadCursor("HELP"), RGB(192, 192, 192), AfxLoadIcon("2"));
  }
  const char* cls = nullptr;
};

TEST_F(Frame, CreatedBeforeShownPaintedInItsClassColourAndGoneWithItsOwner) {
  Log log;
  TestDialog owner;
  ASSERT_TRUE(owner.Create(kTemplate));
  auto* pad = new Pad(log);
  ASSERT_TRUE(pad->Create(cls, "キーボード", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                          CRect(40, 50, 497, 229), &owner));
  // WM_CREATE is handled while the window is still hidden, although WS_VISIBLE was asked for; it
  // is shown by the time Create returns.
  EXPECT_EQ(log, (Log{"create visible=no"}));
  EXPECT_TRUE(pad->IsWindowVisible());
  EXPECT_EQ(pad->GetWindowText(), "キーボード");
  CRect outer;
  pad->GetWindowRect(&outer);
  EXPECT_EQ(outer.left, 40);
  EXPECT_EQ(outer.top, 50);
  vmx::win::ProcessEvents();
  EXPECT_EQ(vmx::win::PixelAt(*pad, 200, 150), RGB(192, 192, 192));

  owner.DestroyWindow();  // takes the windows it owns along
  EXPECT_EQ(log.back(), "deleted");
}

TEST_F(Frame, FailedCreationTakesTheObjectWithIt) {
  Log log;
  auto* pad = new Pad(log, true);
  EXPECT_FALSE(pad->Create(cls, "x", WS_POPUP | WS_CAPTION, CRect(0, 0, 100, 100)));
  // The failed Create has already freed pad, so only the log may be used from here on.
  EXPECT_EQ(log, (Log{"deleted"}));
}

TEST_F(Frame, ChildScrollBarReportsToTheFrameAndMouseMessagesCarryTheirFlags) {
  Log log;
  auto* pad = new Pad(log);
  ASSERT_TRUE(pad->Create(cls, "x", WS_POPUP | WS_VISIBLE | WS_CAPTION, CRect(0, 0, 300, 200)));
  log.clear();
  vmx::win::ScrollBar(pad->m_bar, SB_LINEUP);
  vmx::win::Mouse(*pad, WM_LBUTTONDOWN, CPoint(90, 40), MK_LBUTTON);
  vmx::win::Mouse(*pad, WM_LBUTTONUP, CPoint(95, 41), 0);
  // One click on the arrow gives two messages: SB_LINEUP (0), then SB_ENDSCROLL (8).
  EXPECT_EQ(log, (Log{"vscroll 0 mine", "vscroll 8 mine", "down 90,40 left", "up 95,41"}));
  pad->DestroyWindow();
}

}  // namespace
