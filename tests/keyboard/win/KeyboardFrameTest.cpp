// The keyboard window driven with the mouse, checked against the bytes that
// reach a recording MIDI output.
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "status/StatusRecord.h"
#include "framework/win/TestSeams.h"
#include "keyboard/win/KeyboardFrame.h"
#include "midi/MidiCatalogue.h"
#include "platform/UserServices.h"
#include "platform/midi/MidiTesting.h"
#include "res/Resources.h"
#include "tests/support/ModalBoxes.h"
#include "tests/support/RecordingMidi.h"

namespace {

using namespace vmx::keyboard;
using vmx::RecordingServices;
using Sent = std::vector<std::string>;

// Places a user clicks.
constexpr CPoint kMiddleC{250, 130};      // white key 7 at octave 2: note 60
constexpr CPoint kCSharpAbove{270, 50};   // black key 5: note 61
constexpr CPoint kChannelDown{100, 10}, kChannelUp{160, 10};
constexpr CPoint kOctaveDown{220, 10}, kOctaveUp{280, 10};
constexpr CPoint kSwitch{70, 30}, kPort{375, 10};

constexpr COLORREF kWhite = RGB(255, 255, 255), kGrey = RGB(192, 192, 192);

class KeyboardWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    vmx::win::EnsureApplication(vmx::res::Install);
    ::setenv("VELMORAX_MIDI_RATE", "0", 1);
    recorder = std::make_unique<vmx::test::RecordingMidi>();
    ASSERT_NE(midi.OpenOut(vmx::test::kRecorder), 0);
  }
  void TearDown() override {
    for (CKeyboardFrame* k : windows) k->DestroyWindow();
    midi.CloseOut();
    vmx::win::ProcessEvents();
    vmx::midi::ResetMidiSystem();
  }

  CKeyboardFrame& Open(bool portButton = false) {
    auto* k = new CKeyboardFrame;
    k->SetMidi(&midi);
    k->SetPortButton(portButton ? TRUE : FALSE);
    k->SetPortDialog([this](CMidi* m) { portDialogs.push_back(m); });
    EXPECT_TRUE(k->Create(nullptr));
    vmx::win::ProcessEvents();
    windows.push_back(k);
    return *k;
  }
  static void Press(CKeyboardFrame& k, CPoint at) { vmx::win::Mouse(k, WM_LBUTTONDOWN, at, MK_LBUTTON); }
  static void Release(CKeyboardFrame& k, CPoint at) { vmx::win::Mouse(k, WM_LBUTTONUP, at, 0); }
  static void Click(CKeyboardFrame& k, CPoint at) {
    Press(k, at);
    Release(k, at);
  }
  void Close(CKeyboardFrame& k) {
    std::erase(windows, &k);
    vmx::win::CloseWindow(k);
  }
  static void Activate(CKeyboardFrame& k, UINT state) {
    vmx::Msg m;
    m.message = WM_ACTIVATE;
    m.code = state;
    k.Dispatch(m);
  }
  // What reached the output since the last look.
  Sent Taken() {
    Sent s = recorder->ShortMessages();
    recorder->Clear();
    return s;
  }

  vmx::ScopedRecordingServices ui;
  std::unique_ptr<vmx::test::RecordingMidi> recorder;
  CMidi midi;
  std::vector<CKeyboardFrame*> windows;
  std::vector<CMidi*> portDialogs;
};

TEST_F(KeyboardWindow, KeysPlayTheirNotesAtTheVelocityAndReleaseWithNoteOffZero) {
  CKeyboardFrame& k = Open();
  struct Case {
    const char* what;
    CPoint at;
    Sent sent;
  } cases[] = {
      {"middle C", kMiddleC, {"90 3C 54", "80 3C 00"}},
      {"black key above it", kCSharpAbove, {"90 3D 54", "80 3D 00"}},
      {"between two black keys: E", {140, 50}, {"90 34 54", "80 34 00"}},
      {"bottom row of a white key under a black one", {100, 143}, {"90 30 54", "80 30 00"}},
      {"rightmost C", {430, 60}, {"90 48 54", "80 48 00"}},
      {"beside the keys", {60, 140}, {}},
  };
  for (const auto& c : cases) {
    Click(k, c.at);
    EXPECT_EQ(Taken(), c.sent) << c.what;
  }
  EXPECT_TRUE(ui.events.empty());
}

TEST_F(KeyboardWindow, PressedKeyIsDrawnUntilReleasedAndARepaintShowsItReleased) {
  CKeyboardFrame& k = Open();
  const CPoint inWhite{254, 130}, besideBlack{250, 60};  // middle C below and beside C#
  ASSERT_EQ(vmx::win::PixelAt(k, inWhite.x, inWhite.y), kWhite);
  Press(k, kMiddleC);
  EXPECT_EQ(vmx::win::PixelAt(k, inWhite.x, inWhite.y), kGrey);
  EXPECT_EQ(vmx::win::PixelAt(k, besideBlack.x, besideBlack.y), kGrey);
  EXPECT_EQ(vmx::win::PixelAt(k, 266, 60), RGB(0, 0, 0)) << "the black key stays over the pressed white one";
  EXPECT_TRUE(vmx::win::ShowsCursor(k, AfxLoadCursor("rhandon")));

  k.Invalidate();
  k.UpdateWindow();
  vmx::win::ProcessEvents();
  EXPECT_EQ(vmx::win::PixelAt(k, inWhite.x, inWhite.y), kWhite) << "painting draws every key released";

  Press(k, kCSharpAbove);
  EXPECT_EQ(vmx::win::PixelAt(k, 270, 50), RGB(128, 128, 128));
  Release(k, kCSharpAbove);
  EXPECT_EQ(vmx::win::PixelAt(k, 270, 50), RGB(0, 0, 0));
  // The pressed hand stays until the mouse moves with no button held.
  EXPECT_TRUE(vmx::win::ShowsCursor(k, AfxLoadCursor("rhandon")));
  vmx::win::Mouse(k, WM_MOUSEMOVE, {271, 51}, 0);
  EXPECT_TRUE(vmx::win::ShowsCursor(k, AfxLoadCursor("rhand")));
}

TEST_F(KeyboardWindow, ChannelArrowsBringEachChannelsProgramAndVelocityBack) {
  CKeyboardFrame& k = Open();
  Click(k, kSwitch);                                  // program 0 on channel 1
  vmx::win::ScrollBar(k.m_programBar, SB_LINEUP);     // program 1 (line step and end of scroll)
  vmx::win::ScrollBar(k.m_velocityBar, SB_PAGEUP);    // velocity 94; nothing sent
  EXPECT_EQ(Taken(), (Sent{"C0 00", "C0 01", "C0 01"}));

  Click(k, kChannelDown);  // already at 1: the program goes out again
  EXPECT_EQ(Taken(), (Sent{"C0 01"}));
  EXPECT_EQ(k.m_keys.Channel(), 1);
  EXPECT_EQ(k.m_programBar.GetValue(), 1);
  EXPECT_EQ(k.m_velocityBar.GetValue(), 94);

  Click(k, kChannelUp);  // channel 2 has its program off and velocity 84
  EXPECT_EQ(Taken(), Sent{});
  EXPECT_EQ(k.m_keys.Channel(), 2);
  EXPECT_FALSE(k.m_programBar.IsWindowEnabled());
  EXPECT_EQ(k.m_programBar.GetValue(), 0);
  EXPECT_EQ(k.m_keys.ProgramShown(), 0);
  EXPECT_EQ(k.m_velocityBar.GetValue(), 84);
  vmx::win::ScrollBar(k.m_programBar, SB_LINEUP);  // disabled: no notification
  Click(k, kMiddleC);
  EXPECT_EQ(Taken(), (Sent{"91 3C 54", "81 3C 00"}));

  Click(k, kChannelDown);
  EXPECT_EQ(Taken(), (Sent{"C0 01"}));
  EXPECT_TRUE(k.m_programBar.IsWindowEnabled());
  EXPECT_EQ(k.m_programBar.GetValue(), 1);
  Click(k, kMiddleC);
  EXPECT_EQ(Taken(), (Sent{"90 3C 5E", "80 3C 00"}));

  for (int i = 0; i < 20; ++i) Click(k, kChannelUp);
  EXPECT_EQ(k.m_keys.Channel(), 16);
  Click(k, kMiddleC);
  EXPECT_EQ(Taken(), (Sent{"9F 3C 54", "8F 3C 00"}));
}

TEST_F(KeyboardWindow, OctaveArrowsShiftTheKeysAndHoldAtTheirLimits) {
  CKeyboardFrame& k = Open();
  const CPoint leftmostC{85, 130};
  struct Case {
    CPoint arrow;
    int presses;
    int octave;
    Sent sent;
  } cases[] = {
      {kOctaveUp, 3, 5, {"90 54 54", "80 54 00"}},
      {kOctaveUp, 1, 5, {"90 54 54", "80 54 00"}},  // stays at 5: leftmost key 84, "C6"
      {kOctaveDown, 8, -2, {"90 00 54", "80 00 00"}},
      {kOctaveDown, 1, -2, {"90 00 54", "80 00 00"}},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < c.presses; ++i) Click(k, c.arrow);
    EXPECT_EQ(k.m_keys.Octave(), c.octave);
    EXPECT_EQ(Taken(), Sent{}) << "an arrow sends nothing";
    Click(k, leftmostC);
    EXPECT_EQ(Taken(), c.sent) << c.octave;
  }
}

TEST_F(KeyboardWindow, VelocitySliderSetsTheNextNoteOnAndPressureZeroIsSentUnchanged) {
  CKeyboardFrame& k = Open();
  vmx::win::ScrollBar(k.m_velocityBar, SB_THUMBPOSITION, 127);  // the bottom: velocity 0
  EXPECT_EQ(k.m_velocityBar.GetValue(), 0);
  Click(k, kMiddleC);
  EXPECT_EQ(Taken(), (Sent{"90 3C 00", "80 3C 00"}));
  vmx::win::ScrollBar(k.m_velocityBar, SB_BOTTOM);  // the top of the bar: 127
  Click(k, kMiddleC);
  EXPECT_EQ(Taken(), (Sent{"90 3C 7F", "80 3C 00"}));
}

TEST_F(KeyboardWindow, ProgramSwitchTurnsProgramsOnAtZeroAndOffSilently) {
  CKeyboardFrame& k = Open();
  Activate(k, WA_ACTIVE);
  EXPECT_EQ(Taken(), Sent{}) << "program off: activation sends nothing";

  Click(k, kSwitch);
  EXPECT_EQ(Taken(), (Sent{"C0 00"}));
  EXPECT_EQ(k.m_keys.ProgramShown(), 1);
  EXPECT_TRUE(k.m_programBar.IsWindowEnabled());
  EXPECT_EQ(vmx::win::PixelAt(k, 71, 30), RGB(0, 255, 0)) << "the lamp is lit";
  Activate(k, WA_INACTIVE);
  Activate(k, WA_ACTIVE);
  EXPECT_EQ(Taken(), (Sent{"C0 00", "C0 00"}));

  Click(k, kSwitch);
  EXPECT_EQ(Taken(), Sent{});
  EXPECT_EQ(k.m_keys.ProgramShown(), 0);
  EXPECT_FALSE(k.m_programBar.IsWindowEnabled());
  EXPECT_EQ(vmx::win::PixelAt(k, 71, 30), RGB(0, 128, 0));
  Activate(k, WA_ACTIVE);
  EXPECT_EQ(Taken(), Sent{});
}

TEST_F(KeyboardWindow, ProgramSliderSendsForEveryNotification) {
  CKeyboardFrame& k = Open();
  Click(k, kSwitch);
  Taken();
  struct Case {
    const char* what;
    UINT code;
    int pos;
    Sent sent;
  } cases[] = {
      {"line up: the step, then the end of scroll", SB_LINEUP, 0, {"C0 01", "C0 01"}},
      {"page up", SB_PAGEUP, 0, {"C0 0B", "C0 0B"}},
      {"drag: the old program while tracking, the new one twice", SB_THUMBPOSITION, 27, {"C0 0B", "C0 64", "C0 64"}},
      {"line down", SB_LINEDOWN, 0, {"C0 63", "C0 63"}},
      {"top keeps the program", SB_TOP, 0, {"C0 63", "C0 63"}},
      {"bottom: the top of the bar, the largest program", SB_BOTTOM, 0, {"C0 7F", "C0 7F"}},
      {"line up at the top stays", SB_LINEUP, 0, {"C0 7F", "C0 7F"}},
  };
  for (const auto& c : cases) {
    vmx::win::ScrollBar(k.m_programBar, c.code, c.pos);
    EXPECT_EQ(Taken(), c.sent) << c.what;
  }
}

TEST_F(KeyboardWindow, ReleaseSendsTheLastHitsNoteOffWhereverItHappens) {
  CKeyboardFrame& k = Open();
  Release(k, kMiddleC);
  EXPECT_EQ(Taken(), Sent{}) << "no press yet in this window";

  Press(k, kMiddleC);
  Release(k, {-40, 300});  // the mouse left the window: the capture still brings the release
  EXPECT_EQ(Taken(), (Sent{"90 3C 54", "80 3C 00"}));
  Release(k, {200, 10});
  EXPECT_EQ(Taken(), (Sent{"80 3C 00"})) << "a release without a press repeats the last hit's note-off";

  Click(k, kOctaveUp);
  Release(k, kMiddleC);
  EXPECT_EQ(Taken(), Sent{}) << "the last press hit no key";
}

TEST_F(KeyboardWindow, RightButtonSendsPressureOnlyWhileTheLeftIsDown) {
  CKeyboardFrame& k = Open();
  vmx::win::ScrollBar(k.m_velocityBar, SB_LINEDOWN);  // velocity 83
  Taken();
  vmx::win::Mouse(k, WM_RBUTTONDOWN, kMiddleC, MK_RBUTTON);
  vmx::win::Mouse(k, WM_RBUTTONUP, kMiddleC, 0);
  EXPECT_EQ(Taken(), Sent{});

  Press(k, kMiddleC);
  vmx::win::Mouse(k, WM_RBUTTONDOWN, kMiddleC, MK_LBUTTON | MK_RBUTTON);
  vmx::win::Mouse(k, WM_RBUTTONUP, kMiddleC, MK_LBUTTON);
  Release(k, kMiddleC);
  EXPECT_EQ(Taken(), (Sent{"90 3C 53", "D0 53", "D0 00", "80 3C 00"}));
}

TEST_F(KeyboardWindow, ClosingWhileAKeyIsHeldSilencesItAndOtherwiseSendsNothing) {
  CKeyboardFrame& idle = Open();
  Click(idle, kMiddleC);
  Taken();
  Close(idle);
  EXPECT_EQ(Taken(), Sent{});

  CKeyboardFrame& held = Open();
  Press(held, kCSharpAbove);
  vmx::win::Mouse(held, WM_RBUTTONDOWN, kCSharpAbove, MK_LBUTTON | MK_RBUTTON);
  Taken();
  Close(held);  // Alt+F4 with the buttons still down
  EXPECT_EQ(Taken(), (Sent{"80 3D 00", "D0 00"}));
  EXPECT_TRUE(ui.events.empty());
}

TEST_F(KeyboardWindow, TwoWindowsShareTheDeviceButNotTheirState) {
  CKeyboardFrame& a = Open();
  CKeyboardFrame& b = Open();
  Click(a, kChannelUp);
  Click(a, kOctaveDown);
  Click(b, kSwitch);
  Taken();
  Click(a, kMiddleC);
  Click(b, kMiddleC);
  EXPECT_EQ(Taken(), (Sent{"91 30 54", "81 30 00", "90 3C 54", "80 3C 00"}));
  Activate(a, WA_ACTIVE);
  Activate(b, WA_ACTIVE);
  EXPECT_EQ(Taken(), (Sent{"C0 00"}));
}

// The boxes here are real modal windows: the release happens while the first
// box is open, and the window system gives it to nobody.
TEST_F(KeyboardWindow, WithNoOutputOpenEachPressReportsTwiceAndShowsNoPressedKey) {
  CKeyboardFrame& k = Open();
  midi.CloseOut();
  vmx::test::ModalBoxes boxes(ui);
  boxes.WhileNextBoxOpen([&] { vmx::test::SystemMouse(k, WM_LBUTTONUP, kMiddleC); });
  vmx::test::SystemMouse(k, WM_LBUTTONDOWN, kMiddleC);
  vmx::win::ProcessEvents();
  const std::string text = midi_msg::kShortNotOpen.textJp;
  EXPECT_EQ(ui.events, (std::vector<RecordingServices::Event>{
                           RecordingServices::BeepEvent(MB_ICONEXCLAMATION),
                           RecordingServices::BoxEvent(text, MB_ICONEXCLAMATION),
                           RecordingServices::BeepEvent(MB_ICONEXCLAMATION),
                           RecordingServices::BoxEvent(text, MB_ICONEXCLAMATION),
                       }));
  EXPECT_EQ(boxes.Opened(), 2);
  EXPECT_EQ(vmx::win::PixelAt(k, 254, 130), kWhite);
  EXPECT_FALSE(vmx::win::ShowsCursor(k, AfxLoadCursor("rhandon")));
  EXPECT_EQ(Taken(), Sent{});
}

// A box from elsewhere (a port gone during a reception) opens while a key is
// held; the release the window system then drops must not leave the note
// sounding on the instrument.
TEST_F(KeyboardWindow, ABoxOpeningWhileAKeyIsHeldNeverLeavesItsNoteSounding) {
  CKeyboardFrame& k = Open();
  vmx::test::ModalBoxes boxes(ui);
  vmx::test::SystemMouse(k, WM_LBUTTONDOWN, {100, 143});
  EXPECT_EQ(Taken(), (Sent{"90 30 54"}));
  Sent whileOpen;
  boxes.WhileNextBoxOpen([&] {
    vmx::test::SystemMouse(k, WM_LBUTTONUP, {100, 143});
    whileOpen = Taken();
  });
  vmx::Services().MessageBox("a port went away", MB_ICONEXCLAMATION);
  EXPECT_EQ(whileOpen, (Sent{"80 30 00"})) << "the note stops when the box takes the mouse";
  EXPECT_EQ(vmx::win::PixelAt(k, 85, 130), kWhite) << "and the key is drawn released";
  vmx::win::ProcessEvents();
  EXPECT_EQ(Taken(), (Sent{"80 30 00"})) << "the release handed on after the box, as every release";
  vmx::test::SystemMouse(k, WM_LBUTTONDOWN, kMiddleC);
  vmx::test::SystemMouse(k, WM_LBUTTONUP, kMiddleC);
  EXPECT_EQ(Taken(), (Sent{"90 3C 54", "80 3C 00"})) << "and the mouse plays on as before";
}

TEST_F(KeyboardWindow, TheComputersKeyboardPlaysTheTwoOctavesWithTheMousesBytes) {
  CKeyboardFrame& k = Open();
  const auto type = [&](int key) {
    vmx::test::SystemKey(k, key, true);
    vmx::test::SystemKey(k, key, false);
  };
  struct Case {
    const char* what;
    int key;
    Sent sent;
  } cases[] = {
      {"Z: the leftmost C", Qt::Key_Z, {"90 30 54", "80 30 00"}},
      {"S: its C sharp", Qt::Key_S, {"90 31 54", "80 31 00"}},
      {"M: B", Qt::Key_M, {"90 3B 54", "80 3B 00"}},
      {"comma: the upper C", Qt::Key_Comma, {"90 3C 54", "80 3C 00"}},
      {"slash: the upper E", Qt::Key_Slash, {"90 40 54", "80 40 00"}},
      {"Q: the upper C too", Qt::Key_Q, {"90 3C 54", "80 3C 00"}},
      {"2: its C sharp", Qt::Key_2, {"90 3D 54", "80 3D 00"}},
      {"I: the rightmost C", Qt::Key_I, {"90 48 54", "80 48 00"}},
      {"A: no key", Qt::Key_A, {}},
      {"space: no key", Qt::Key_Space, {}},
  };
  for (const auto& c : cases) {
    type(c.key);
    EXPECT_EQ(Taken(), c.sent) << c.what;
  }
  Click(k, kMiddleC);
  const Sent mouse = Taken();
  type(Qt::Key_Q);
  EXPECT_EQ(Taken(), mouse) << "the same bytes as a click on the key";
  EXPECT_TRUE(ui.events.empty());
}

TEST_F(KeyboardWindow, AHeldComputerKeyIgnoresRepeatAndEndsItsOwnNote) {
  CKeyboardFrame& k = Open();
  vmx::test::SystemKey(k, Qt::Key_Z, true);
  for (int i = 0; i < 3; ++i) vmx::test::SystemKey(k, Qt::Key_Z, true, true);  // the keyboard's repeat
  vmx::test::SystemKey(k, Qt::Key_C, true);                                    // a chord
  EXPECT_EQ(Taken(), (Sent{"90 30 54", "90 34 54"}));
  EXPECT_EQ(vmx::win::PixelAt(k, 85, 130), kGrey) << "the key is drawn pressed";
  Click(k, kChannelUp);
  Click(k, kOctaveUp);
  Taken();
  vmx::test::SystemKey(k, Qt::Key_Z, false);
  EXPECT_EQ(Taken(), (Sent{"80 30 00"})) << "the note it began, on the channel it began on";
  EXPECT_EQ(vmx::win::PixelAt(k, 85, 130), kWhite);
  vmx::test::SystemKey(k, Qt::Key_Z, false);
  EXPECT_EQ(Taken(), Sent{}) << "a release of a key not held sends nothing";

  // The window loses the keyboard with C still down: its release goes
  // elsewhere, so the note ends now.
  Activate(k, WA_INACTIVE);
  EXPECT_EQ(Taken(), (Sent{"80 34 00"}));
  vmx::test::SystemKey(k, Qt::Key_C, false);
  EXPECT_EQ(Taken(), Sent{});
  vmx::test::SystemKey(k, Qt::Key_Z, true);
  Close(k);
  EXPECT_EQ(Taken(), (Sent{"91 3C 54", "81 3C 00"})) << "closing silences a held key";
}

TEST_F(KeyboardWindow, PortButtonOnlyWhenShown) {
  CKeyboardFrame& hidden = Open(false);
  Click(hidden, kPort);
  EXPECT_TRUE(portDialogs.empty());
  EXPECT_EQ(vmx::win::PixelAt(hidden, 375, 10), kGrey);

  CKeyboardFrame& shown = Open(true);
  EXPECT_NE(vmx::win::PixelAt(shown, 375, 10), kGrey);
  Click(shown, kPort);
  EXPECT_EQ(portDialogs, std::vector<CMidi*>{&midi});
  EXPECT_EQ(Taken(), Sent{});
}

TEST_F(KeyboardWindow, ImagesCursorsAndIconExistAtTheirSizesAndTheirStatesDiffer) {
  struct Case {
    const char* released;
    const char* pressed;
    int width, height, pressedHeight;
  } cases[] = {
      {"hakken", "hakkenon", 24, 119, 119}, {"kokken", "kokkenon", 16, 87, 88}, {"arrowl", "arrowl_on", 25, 17, 17},
      {"arrowr", "arrowr_on", 25, 17, 17},  {"port", "port_on", 17, 17, 17},    {"minibtn", "minibtnon", 11, 11, 11},
      {"rhand", "rhandon", 32, 32, 32},
  };
  const auto load = [](const std::string& name) { return QImage(QString::fromStdString(":/res/" + name + ".png")); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.released);
    const QImage released = load(c.released), pressed = load(c.pressed);
    EXPECT_EQ(released.size(), QSize(c.width, c.height));
    EXPECT_EQ(pressed.size(), QSize(c.width, c.pressedHeight));
    EXPECT_NE(released.copy(0, 0, c.width, c.height), pressed.copy(0, 0, c.width, c.height));
  }
  for (const char* cursor : {"rhand", "rhandon"}) {
    SCOPED_TRACE(cursor);
    const QImage image = load(cursor);
    EXPECT_EQ(image.text("HotSpotX"), "8");
    EXPECT_EQ(image.text("HotSpotY"), "1");
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    EXPECT_EQ(colours, (QSet<QRgb>{qRgba(0, 0, 0, 0), qRgb(0, 0, 0), qRgb(255, 255, 255)})) << "monochrome";
  }
  const QImage icon = load("keyboard_ico");
  EXPECT_EQ(icon.size(), QSize(32, 32));
  QSet<QRgb> iconColours;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) iconColours.insert(icon.pixel(x, y));
  EXPECT_LE(iconColours.size(), 16);
}

// VMX_SCREENSHOT_DIR=<dir> keeps a picture of a keyboard with a key held down.
TEST_F(KeyboardWindow, Screenshot) {
  const char* out = std::getenv("VMX_SCREENSHOT_DIR");
  if (!out) GTEST_SKIP() << "VMX_SCREENSHOT_DIR not set";
  CKeyboardFrame& k = Open(true);
  Click(k, kSwitch);
  Press(k, kMiddleC);
  EXPECT_TRUE(vmx::win::SaveScreenshot(k, std::string(out) + "/keyboard-held.png"));
  Release(k, kMiddleC);
}

}  // namespace
