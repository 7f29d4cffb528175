// Start-up and shut-down: the settings, the hint, the stored ports, the
// panel's place, and every way of ending the program.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Profile.h"
#include <filesystem>
#include <fstream>

#include "status/AppCatalogue.h"
#include "framework/win/TestSeams.h"
#include "midi/Midi.h"
#include "res/ResourceIds.h"
#include "tests/app/win/support/AppFixture.h"
#include "tests/support/ScratchDir.h"

namespace {

using namespace apptest;
using R = vmx::RecordingServices;
using Events = std::vector<R::Event>;

constexpr const char* kOutMissing =
    "MIDI出力デバイスがオープンできません。存在しないMIDI出力デバイス番号が指定されました。";
constexpr const char* kInMissing =
    "MIDI入力デバイスがオープンできません。存在しないMIDI入力デバイス番号が指定されました。";

CRect Outer(const CWnd& w) {
  CRect r;
  w.GetWindowRect(&r);
  return r;
}

// Whether a device can be opened by someone else: free once the panel has closed it.
bool LoopbackFree() {
  CMidi other;
  const bool out = other.OpenOut(kLoopback) != 0;
  const bool in = other.OpenIn(kLoopback) != 0;
  other.CloseOut();
  other.CloseIn();
  return out && in;
}

class Startup : public AppTest {};

TEST_F(Startup, FirstStartShowsTheHintOncePlacesThePanelAndWritesOnlyItsPosition) {
  Start();
  EXPECT_EQ(ui.events, (Events{R::BeepEvent(MB_ICONEXCLAMATION),
                               R::BoxEvent(app_msg::kPortNotSet.textJp, MB_ICONEXCLAMATION)}));
  const CRect outer = Outer(*Panel());
  EXPECT_EQ(outer.left, 50);
  EXPECT_EQ(outer.top, 100);
  EXPECT_EQ(Panel()->m_midi.GetOutHandle(), 0);
  EXPECT_EQ(Panel()->m_midi.GetInHandle(), 0);
  EXPECT_EQ(Panel()->GetWindowText(), "Velmorax Application");
  EXPECT_FALSE(std::filesystem::exists(ini));  // nothing is written before the end
  Panel()->Shutdown();
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(ReadSettings(), "[Window]\nPosX=50\nPosY=100\n");
}

// No user folder: said once, and nothing lands in the current directory instead.
TEST_F(Startup, WithoutHomeTheSettingsAreNotKeptAndTheProgramSaysSoOnce) {
  using vmx::test::ScopedEnv;
  ScopedEnv ini("VELMORAX_INI", nullptr), home("HOME", nullptr);
  ScopedEnv xdg("XDG_CONFIG_HOME", "config");  // relative: ignored
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  ::testing::internal::CaptureStderr();
  Start();
  Panel()->Shutdown();
  EXPECT_EQ(Exit(), 0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  std::filesystem::current_path(cwd);
  EXPECT_EQ(said, "velmorax: HOME is not set, so the settings (the panel's place, the ports) are not kept\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(Startup, EitherPortMissingIsEnoughForTheHintAndTheOtherIsOpened) {
  WriteSettings("[MIDI device ID]\nOut=0\n");
  Start();
  EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{app_msg::kPortNotSet.textJp}));
  EXPECT_NE(Panel()->m_midi.GetOutHandle(), 0);
  EXPECT_EQ(Panel()->m_midi.GetOutDevice(), kLoopback);
  EXPECT_EQ(Panel()->m_midi.GetInHandle(), 0);
  Panel()->Shutdown();
  Exit();
  EXPECT_EQ(ReadSettings(), "[MIDI device ID]\nOut=0\n\n[Window]\nPosX=50\nPosY=100\n");
}

TEST_F(Startup, BothPortsStoredOpenBothWithoutAWord) {
  WriteSettings("[Window]\nPosX=50\nPosY=100\n[MIDI device ID]\nOut=0\nIn=0\n");
  Start();
  EXPECT_TRUE(ui.events.empty());
  EXPECT_NE(Panel()->m_midi.GetOutHandle(), 0);
  EXPECT_NE(Panel()->m_midi.GetInHandle(), 0);
}

TEST_F(Startup, StoredDeviceThatNoLongerExistsIsReportedAndKept) {
  WriteSettings("[MIDI device ID]\nOut=57\nIn=57\n");
  Start();
  EXPECT_EQ(ui.events, (Events{R::BeepEvent(MB_ICONEXCLAMATION), R::BoxEvent(kOutMissing, MB_ICONEXCLAMATION),
                               R::BeepEvent(MB_ICONEXCLAMATION), R::BoxEvent(kInMissing, MB_ICONEXCLAMATION)}));
  EXPECT_EQ(Panel()->m_midi.GetOutHandle(), 0);
  Panel()->Shutdown();
  Exit();
  EXPECT_EQ(ReadSettings(), "[MIDI device ID]\nOut=57\nIn=57\n\n[Window]\nPosX=50\nPosY=100\n");
}

// A port's open can wait on its driver: the panel is on the screen before
// it, so the report of a port comes over a painted panel, not a blank frame.
TEST_F(Startup, ThePanelIsPaintedBeforeTheStoredPortsAreOpened) {
  WriteSettings("[MIDI device ID]\nOut=57\nIn=57\n");
  std::vector<bool> paintedAtBox;
  ui.onMessageBox = [&](const std::string&) {
    bool painted = false;
    for (CWnd* w : vmx::win::OpenWindows()) painted = painted || vmx::win::PaintedOnce(*w);
    paintedAtBox.push_back(painted);
  };
  Start();
  EXPECT_EQ(paintedAtBox, (std::vector<bool>{true, true}));
}

TEST_F(Startup, JunkSettingsGiveTheDefaults) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"not numbers", "[Window]\nPosX=left\nPosY=\n[MIDI device ID]\nOut=one\nIn=x\n"},
      {"beyond 16 bits", "[Window]\nPosX=70000\nPosY=-40000\n[MIDI device ID]\nOut=65536\n"},
      {"binary", "\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings(c.text);
    ui.Clear();
    Start();
    EXPECT_EQ(app->GetPosX(), 50);
    EXPECT_EQ(app->GetPosY(), 100);
    EXPECT_EQ(app->GetOutDeviceId(), MIDI_DEVICE_NONE);
    EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{app_msg::kPortNotSet.textJp}));
    Panel()->Shutdown();
    app.reset();
  }
}

TEST_F(Startup, SettingsThatCannotBeWrittenAreReportedOnceAndTheCodeStands) {
  std::ofstream(dir + "/config") << "a file where the settings folder should be";
  Start();  // unreadable: the defaults
  EXPECT_EQ(app->GetPosX(), 50);
  app->SetDeviceIds(0, 0);
  Panel()->Shutdown();
  testing::internal::CaptureStderr();
  EXPECT_EQ(Exit(), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(ini), std::string::npos) << err;
  EXPECT_NE(err.find("Not a directory"), std::string::npos) << err;
}

TEST_F(Startup, ASettingsFileThatCannotBeReadIsToldOnceAndLeftAsItIs) {
  std::string big = "[MIDI device ID]\nOut=0\nIn=0\n";
  big.resize(vmx::kMaxProfileBytes + 1, ';');
  WriteSettings(big);
  testing::internal::CaptureStderr();
  Start();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("over 1 MiB"), std::string::npos) << err;
  EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{app_msg::kSettingsUnreadable.textJp, app_msg::kPortNotSet.textJp}));
  EXPECT_EQ(app->GetOutDeviceId(), MIDI_DEVICE_NONE);
  app->SetDeviceIds(1, 1);
  Panel()->Shutdown();
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(ReadSettings(), big);
}

TEST_F(Startup, PositionThatLeavesTheCaptionOffEveryScreenGivesTheDefaultPlace) {
  struct Case {
    const char* name;
    int x, y;
    int expectX, expectY;
  } cases[] = {
      {"far off to the left", -5000, 100, 50, 100},
      {"below every screen", 100, 20000, 50, 100},
      {"partly off the left edge is still reachable", -100, 30, -100, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings("[Window]\nPosX=" + std::to_string(c.x) + "\nPosY=" + std::to_string(c.y) +
                  "\n[MIDI device ID]\nOut=0\nIn=0\n");
    Start();
    const CRect outer = Outer(*Panel());
    EXPECT_EQ(outer.left, c.expectX);
    EXPECT_EQ(outer.top, c.expectY);
    Panel()->Shutdown();
    Exit();
    EXPECT_EQ(app->GetPosX(), c.expectX);  // written back where it opened
    EXPECT_EQ(app->GetPosY(), c.expectY);
    app.reset();
  }
}

TEST_F(Startup, MovingThePanelStoresItsNewCornerForTheNextStart) {
  WriteSettings("[Window]\nPosX=300\nPosY=200\n[MIDI device ID]\nOut=0\nIn=0\n");
  Start();
  EXPECT_EQ(Outer(*Panel()).left, 300);
  EXPECT_EQ(app->GetPosX(), 300);
  vmx::win::DragWindow(*Panel(), 320, 240);
  EXPECT_EQ(app->GetPosX(), 320);
  EXPECT_EQ(app->GetPosY(), 240);
  Panel()->Shutdown();
  Exit();
  EXPECT_EQ(ReadSettings(), "[Window]\nPosX=320\nPosY=240\n[MIDI device ID]\nOut=0\nIn=0\n");
  app.reset();
  Start();
  EXPECT_EQ(Outer(*Panel()).left, 320);
  EXPECT_EQ(Outer(*Panel()).top, 240);
}

TEST_F(Startup, FirstMoveNotificationIsNotStored) {
  WriteSettings("[Window]\nPosX=300\nPosY=200\n[MIDI device ID]\nOut=0\nIn=0\n");
  Start();
  CControlPanel& panel = *Panel();
  app->SetPosition(1, 1);
  panel.m_bFirstMove = true;
  vmx::Msg move;
  move.message = WM_MOVE;
  move.x = 7;
  move.y = 8;
  panel.Dispatch(move);
  EXPECT_EQ(app->GetPosX(), 1);
  EXPECT_EQ(panel.m_ptClient, CPoint(7, 8));
  EXPECT_FALSE(panel.m_bFirstMove);
  panel.Dispatch(move);
  EXPECT_EQ(app->GetPosX(), 300);  // the panel's outer corner, not the client origin
  EXPECT_EQ(app->GetPosY(), 200);
}

TEST_F(Startup, EveryWayOfClosingEndsTheProgramAndFreesThePorts) {
  struct Case {
    const char* name;
    void (*close)(CControlPanel&);
  } cases[] = {
      {"Esc", [](CControlPanel& p) { vmx::win::PressKey(p, VK_ESCAPE); }},
      {"EXIT", [](CControlPanel& p) { vmx::win::Click(p, IDCANCEL); }},
      {"Close on the system menu", [](CControlPanel& p) { vmx::win::CloseWindow(p); }},
      {"the Exit command", [](CControlPanel& p) {
         vmx::Msg m;
         m.message = WM_COMMAND;
         m.id = IDM_EXIT;
         p.Dispatch(m);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings("[MIDI device ID]\nOut=0\nIn=0\n");
    vmx::win::ResetQuit();
    Start();
    EXPECT_FALSE(LoopbackFree());
    c.close(*Panel());
    EXPECT_TRUE(vmx::win::QuitPosted());
    EXPECT_EQ(vmx::win::QuitCode(), 0);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    vmx::win::ProcessEvents();
    EXPECT_EQ(vmx::win::OpenWindowCount(), 0);
    EXPECT_TRUE(LoopbackFree());
    EXPECT_EQ(Exit(), 0);
    app.reset();
  }
}

TEST_F(Startup, EnterInThePanelDoesNothing) {
  for (int focus : {IDC_SEND, IDCANCEL, IDC_HELP}) {
    SCOPED_TRACE(focus);
    WriteSettings("[MIDI device ID]\nOut=0\nIn=0\n");
    Start();
    Panel()->SetDlgItemText(IDC_STATUS, "unchanged");
    Panel()->GetDlgItem(focus)->SetFocus();
    vmx::win::PressKey(*Panel(), VK_RETURN);
    EXPECT_FALSE(vmx::win::QuitPosted());
    EXPECT_TRUE(ui.events.empty());
    EXPECT_EQ(Panel()->GetDlgItemText(IDC_STATUS), "unchanged");
    Panel()->Shutdown();
    app.reset();
    vmx::win::ResetQuit();
  }
}

}  // namespace
