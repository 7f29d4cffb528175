// Timers and drawing on windows.
#include <gtest/gtest.h>

#include <QTimer>

#include <new>

#include "framework/win/Gdi.h"
#include "tests/framework/win/support/WinFixture.h"

namespace {

using namespace wintest;
namespace on = vmx::on;

class Timers : public WinTest {};

TEST_F(Timers, ManualTimersRecordIntervalsAndFireOnDemand) {
  vmx::win::ScopedManualTimers manual;
  TestDialog dlg;
  ASSERT_TRUE(dlg.Create(kTemplate));
  EXPECT_EQ(vmx::win::TimerInterval(dlg, 1), 0u);
  dlg.SetTimer(1, 500);
  EXPECT_EQ(vmx::win::TimerInterval(dlg, 1), 500u);
  dlg.SetTimer(1, 150);  // the same id again restarts it
  EXPECT_EQ(vmx::win::TimerInterval(dlg, 1), 150u);
  vmx::win::FireTimer(dlg, 1);
  EXPECT_EQ(dlg.log.back(), "timer 1");
  EXPECT_TRUE(dlg.KillTimer(1));
  EXPECT_FALSE(dlg.KillTimer(1));
  EXPECT_EQ(vmx::win::TimerInterval(dlg, 1), 0u);
  dlg.DestroyWindow();
}

// A handler that runs out of memory ends there and the application object
// says so; the window and its timer go on (an exception crossing the window
// system would abort the program).
TEST_F(Timers, AHandlerOutOfMemoryIsToldAndTheWindowGoesOn) {
  struct App : CWinApp {
    int told = 0;
    void OnOutOfMemory() override { ++told; }
  } app;
  vmx::win::ScopedManualTimers manual;
  TestDialog dlg;
  ASSERT_TRUE(dlg.Create(kTemplate));
  dlg.SetTimer(1, 500);
  bool fail = true;
  dlg.onTimer = [&](UINT) {
    if (fail) throw std::bad_alloc();
  };
  vmx::win::FireTimer(dlg, 1);
  EXPECT_EQ(app.told, 1);
  fail = false;
  vmx::win::FireTimer(dlg, 1);
  EXPECT_EQ(app.told, 1);
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"init", "timer 1", "timer 1"}));
  dlg.DestroyWindow();
}

TEST_F(Timers, AWindowsTimerKeepsRunningWhileAModalDialogIsOpen) {
  TestDialog owner;
  ASSERT_TRUE(owner.Create(kTemplate));
  TestDialog modal;
  int ticks = 0;
  owner.onTimer = [&](UINT) {
    if (++ticks == 3) modal.EndDialog(IDOK);
  };
  owner.SetTimer(7, 1);
  // Only a broken timer ever waits this long; it fails the test instead of hanging it.
  QTimer::singleShot(20000, [&] { modal.EndDialog(-2); });
  EXPECT_EQ(modal.DoModal(), IDOK);  // the real modal loop, no hook
  EXPECT_EQ(ticks, 3);
  owner.KillTimer(7);
  owner.DestroyWindow();
}

// Paints what a test asks for in its WM_PAINT handler.
class Canvas : public TestDialog {
 public:
  std::function<void(CDC&)> paint;
  void OnPaint() {
    CPaintDC dc(this);
    if (paint) paint(dc);
  }

 protected:
  bool OnWndMsg(vmx::Msg& m) override {
    static const vmx::MessageMap<Canvas> map = {on::Paint(&Canvas::OnPaint)};
    return map.Dispatch(*this, m) || TestDialog::OnWndMsg(m);
  }
};

class Drawing : public WinTest {};

constexpr COLORREF kGrey = RGB(192, 192, 192);
constexpr COLORREF kRed = RGB(255, 0, 0);

TEST_F(Drawing, LinesLeaveOutTheirEndPoint) {
  Canvas canvas;
  canvas.paint = [](CDC& dc) {
    CPen red(PS_SOLID, 1, kRed);
    CPen* old = dc.SelectObject(&red);
    dc.MoveTo(200, 100);
    dc.LineTo(220, 100);
    dc.MoveTo(290, 120);
    dc.LineTo(290, 110);  // upwards
    dc.SelectObject(old);
  };
  ASSERT_TRUE(canvas.Create(kTemplate));
  EXPECT_EQ(vmx::win::PixelAt(canvas, 200, 100), kRed);
  EXPECT_EQ(vmx::win::PixelAt(canvas, 219, 100), kRed);
  EXPECT_EQ(vmx::win::PixelAt(canvas, 220, 100), kGrey);
  EXPECT_EQ(vmx::win::PixelAt(canvas, 290, 120), kRed);
  EXPECT_EQ(vmx::win::PixelAt(canvas, 290, 111), kRed);
  EXPECT_EQ(vmx::win::PixelAt(canvas, 290, 110), kGrey);
  canvas.DestroyWindow();
}

TEST_F(Drawing, DrawingOutsidePaintStaysUntilTheWindowIsRepainted) {
  Canvas canvas;
  ASSERT_TRUE(canvas.Create(kTemplate));
  vmx::win::ProcessEvents();  // its first WM_PAINT, which would cover anything drawn before
  {
    CClientDC dc(&canvas);
    dc.FillSolidRect(CRect(284, 100, 296, 110), kRed);
  }
  EXPECT_EQ(vmx::win::PixelAt(canvas, 290, 105), kRed);
  canvas.Invalidate();
  vmx::win::ProcessEvents();
  EXPECT_EQ(vmx::win::PixelAt(canvas, 290, 105), kGrey);  // repainted with the background
  canvas.DestroyWindow();
}

TEST_F(Drawing, CentredTextIsCentredOnOneLineOverItsOwnBackground) {
  const CRect box(150, 97, 290, 119);  // clear of the template's controls
  Canvas canvas;
  canvas.paint = [&](CDC& dc) {
    LOGFONT lf;
    lf.lfHeight = 14;
    lf.lfWeight = FW_NORMAL;
    lf.lfFaceName = "ＭＳ 明朝";
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    dc.SetBkColor(kRed);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.DrawText("12", &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(old);
  };
  ASSERT_TRUE(canvas.Create(kTemplate));
  const vmx::win::WindowPicture picture(canvas);
  int left = -1, right = -1, top = -1, bottom = -1;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) {
      if (picture.At(x, y) == kGrey) continue;
      if (left < 0 || x < left) left = x;
      if (x > right) right = x;
      if (top < 0) top = y;
      bottom = y;
    }
  ASSERT_GE(left, 0);
  EXPECT_NEAR((left + right + 1) / 2.0, (box.left + box.right) / 2.0, 1.0);
  EXPECT_NEAR((top + bottom + 1) / 2.0, (box.top + box.bottom) / 2.0, 1.0);
  EXPECT_EQ(bottom - top + 1, 14);  // one line of a 14-pixel cell
  canvas.DestroyWindow();
}

}  // namespace
