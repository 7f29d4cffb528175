// The control panel as a window: its buttons, images, frame, help and the
// command buttons' first step.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

#include "framework/win/Dialog.h"
#include "framework/win/Gdi.h"
#include "framework/win/TestSeams.h"
#include "res/ResourceIds.h"
#include "tests/app/win/support/AppFixture.h"
#include "tests/support/SourceDir.h"

namespace {

using namespace apptest;

class PanelWindow : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    WriteSettings("[MIDI device ID]\nOut=0\nIn=0\n");
    Start();
  }
  CRect ClientRectOf(int id) {
    CRect r;
    Panel()->GetDlgItem(id)->GetWindowRect(&r);
    CPoint origin(0, 0);
    Panel()->ClientToScreen(&origin);
    r.OffsetRect(-origin.x, -origin.y);
    return r;
  }
};

TEST_F(PanelWindow, IdleButtonsSitWhereTheTemplatePutsThemSizedToTheirImages) {
  struct Case {
    int id;
    CRect rect;  // client pixels
    bool enabled;
  } cases[] = {
      {IDC_SEND, {38, 78, 100, 136}, true},      {IDC_RCV, {130, 78, 192, 136}, true},
      {IDC_STOP, {222, 78, 284, 136}, false},    {IDC_KEYBOARD, {308, 78, 337, 107}, true},
      {IDC_PORT, {308, 108, 337, 137}, true},    {IDC_HELP, {340, 78, 369, 107}, true},
      {IDCANCEL, {372, 108, 401, 137}, true},    {IDC_HEXDUMP, {340, 108, 369, 137}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ClientRectOf(c.id), c.rect);
    EXPECT_EQ(Panel()->GetDlgItem(c.id)->IsWindowEnabled() != FALSE, c.enabled);
    EXPECT_TRUE(Panel()->GetDlgItem(c.id)->IsWindowVisible());
  }
  EXPECT_FALSE(Panel()->GetDlgItem(IDC_DUMMY)->IsWindowVisible());
  EXPECT_EQ(ClientRectOf(IDC_STATUS), CRect(26, 14, 404, 66));
  CRect client;
  Panel()->GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 428, 152));
  EXPECT_EQ(vmx::win::FocusedControlId(*Panel()), IDC_SEND);
  EXPECT_EQ(vmx::win::TimerInterval(*Panel(), 1), 0u);
  EXPECT_FALSE(Panel()->m_bReceiving);
}

TEST_F(PanelWindow, ButtonsShowTheirImagesUnscaledDisabledStopItsGreyOne) {
  struct Case {
    int id;
    const char* image;
  } cases[] = {{IDC_SEND, "SEND"}, {IDC_RCV, "RCV"}, {IDC_STOP, "STOPHIB"}, {IDC_PORT, "PORT"},
               {IDCANCEL, "EXIT"}};
  const vmx::win::WindowPicture picture(*Panel());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const QImage image = QImage(QString(":/res/") + c.image + ".png").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    const CRect at = ClientRectOf(c.id);
    int differing = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor p = image.pixelColor(x, y);
        if (picture.At(at.left + x, at.top + y) != RGB(p.red(), p.green(), p.blue())) ++differing;
      }
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(PanelWindow, EveryButtonImageExistsAtItsSizeAndItsStatesDiffer) {
  struct Case {
    const char* name;
    int width, height;
    bool disabledImage;
  } cases[] = {
      {"SEND", 62, 58, true},     {"RCV", 62, 58, true},  {"STOP", 62, 58, true},  {"KEYBOARD", 29, 29, true},
      {"PORT", 29, 29, true},     {"HELP", 29, 29, false}, {"EXIT", 29, 29, false}, {"HEXDUMP", 29, 29, true},
  };
  int images = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names = {c.name, std::string(c.name) + "ON"};
    if (c.disabledImage) names.push_back(std::string(c.name) + "HIB");
    std::vector<QImage> loaded;
    for (const auto& n : names) {
      CBitmap bitmap;
      ASSERT_TRUE(bitmap.LoadBitmap(n.c_str())) << n;
      EXPECT_EQ(bitmap.GetSize(), (CSize{c.width, c.height})) << n;
      loaded.push_back(QImage(QString::fromStdString(":/res/" + n + ".png")));
      ++images;
    }
    for (std::size_t i = 1; i < loaded.size(); ++i) EXPECT_NE(loaded[0], loaded[i]) << names[i];
  }
  EXPECT_EQ(images, 22);
  CBitmap icon;
  ASSERT_TRUE(icon.LoadBitmap("2"));
  EXPECT_EQ(icon.GetSize(), (CSize{32, 32}));
}

TEST_F(PanelWindow, PaintDrawsTheFrameAroundTheStatusLine) {
  constexpr COLORREF dark = RGB(128, 128, 128), white = RGB(255, 255, 255), grey = RGB(192, 192, 192);
  const vmx::win::WindowPicture picture(*Panel());
  struct Case {
    int x, y;
    COLORREF color;
  } cases[] = {
      {22, 10, dark},   {22, 68, dark},   {22, 69, grey},  // the left line stops short of its end
      {21, 10, grey},   {406, 10, dark},  {407, 10, white}, {407, 9, grey},
      {407, 69, white}, {24, 69, white},  {23, 69, grey},  {200, 69, white}, {200, 10, dark},
  };
  for (const Case& c : cases) EXPECT_EQ(picture.At(c.x, c.y), c.color) << c.x << "," << c.y;
}

TEST_F(PanelWindow, HelpOpensTheHelpPageAndLeavesTheStatusLine) {
  app->m_strHelpFilePath = vmx::test::SourceDir() + "/res/help/index.html";
  Panel()->SetDlgItemText(IDC_STATUS, "unchanged");
  vmx::win::Click(*Panel(), IDC_HELP);
  ASSERT_EQ(ui.events.size(), 1u);
  EXPECT_EQ(ui.events[0].kind, vmx::RecordingServices::Kind::Help);
  EXPECT_EQ(ui.events[0].text, app->m_strHelpFilePath);
  EXPECT_EQ(Panel()->GetDlgItemText(IDC_STATUS), "unchanged");
}

TEST_F(PanelWindow, CommandButtonsStartByClearingTheStatusLine) {
  // Whatever a command goes on to open is cancelled.
  vmx::win::ScopedModalHook cancelAll([](CDialog& d) { d.EndDialog(IDCANCEL); });
  Panel()->m_btnStop.EnableWindow(TRUE);
  for (int id : {IDC_SEND, IDC_RCV, IDC_STOP, IDC_PORT, IDC_KEYBOARD, IDC_HEXDUMP}) {
    SCOPED_TRACE(id);
    Panel()->SetDlgItemText(IDC_STATUS, "before");
    if (id == IDC_STOP) Panel()->m_btnStop.EnableWindow(TRUE);
    vmx::win::Click(*Panel(), id);
    EXPECT_EQ(Panel()->GetDlgItemText(IDC_STATUS), "");
  }
}

TEST_F(PanelWindow, HexDumpOpensTheViewerModallyBesideThePanelsStoredPosition) {
  int templateId = 0;
  CRect outer;
  vmx::win::ScopedModalHook look([&](CDialog& d) {
    templateId = d.GetTemplateId();
    d.GetWindowRect(&outer);
  });
  vmx::win::Click(*Panel(), IDC_HEXDUMP);
  EXPECT_EQ(look.Calls(), 1);
  EXPECT_EQ(templateId, IDD_HEXDUMP);
  EXPECT_EQ(CPoint(outer.left, outer.top), CPoint(app->GetPosX() + 10, app->GetPosY() + 15));
  EXPECT_TRUE(ui.events.empty());
}

// VMX_SCREENSHOT_DIR=<dir> keeps pictures of the panel for a person to look at.
TEST_F(PanelWindow, Screenshot) {
  const char* out = std::getenv("VMX_SCREENSHOT_DIR");
  if (!out) GTEST_SKIP() << "VMX_SCREENSHOT_DIR not set";
  Panel()->SetDlgItemText(IDC_STATUS, "ダンプリクエストをMIDI機器に送信しました。受信メッセージが表示されない場合は"
                                      "MIDI機器との接続状態を確認してください");
  EXPECT_TRUE(vmx::win::SaveScreenshot(*Panel(), std::string(out) + "/panel-status.png"));
  Panel()->SetDlgItemText(IDC_STATUS, "受信が終了したら受信停止ボタンを押してください\n12345 バイト受信");
  EXPECT_TRUE(vmx::win::SaveScreenshot(*Panel(), std::string(out) + "/panel-receiving.png"));
}

}  // namespace
