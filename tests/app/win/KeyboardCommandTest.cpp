// KEYBOARD: every click opens one more keyboard window on the panel's output.
#include <memory>
#include <string>
#include <vector>

#include "framework/win/TestSeams.h"
#include "keyboard/win/KeyboardFrame.h"
#include "midi/win/PortDialog.h"
#include "res/ResourceIds.h"
#include "tests/app/win/support/AppFixture.h"
#include "tests/support/RecordingMidi.h"

namespace {

using namespace apptest;
using Sent = std::vector<std::string>;

class KeyboardCommand : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    recorder = std::make_unique<vmx::test::RecordingMidi>();
    WriteSettings("[MIDI device ID]\nOut=0\nIn=0\n");
    Start();
  }
  static std::vector<CKeyboardFrame*> Keyboards() {
    std::vector<CKeyboardFrame*> found;
    for (CWnd* w : vmx::win::OpenWindows())
      if (auto* k = dynamic_cast<CKeyboardFrame*>(w)) found.push_back(k);
    return found;
  }
  static void Click(CKeyboardFrame& k, CPoint at) {
    vmx::win::Mouse(k, WM_LBUTTONDOWN, at, MK_LBUTTON);
    vmx::win::Mouse(k, WM_LBUTTONUP, at, 0);
  }
  Sent Taken() {
    Sent s = recorder->ShortMessages();
    recorder->Clear();
    return s;
  }
  std::unique_ptr<vmx::test::RecordingMidi> recorder;
};

TEST_F(KeyboardCommand, EachClickOpensOneMoreKeyboardPlayingOnThePanelsOutput) {
  Panel()->SetDlgItemText(IDC_STATUS, "before");
  vmx::win::Click(*Panel(), IDC_KEYBOARD);
  vmx::win::Click(*Panel(), IDC_KEYBOARD);
  vmx::win::ProcessEvents();
  EXPECT_EQ(Panel()->GetDlgItemText(IDC_STATUS), "");
  const auto keyboards = Keyboards();
  ASSERT_EQ(keyboards.size(), 2u);
  for (CKeyboardFrame* k : keyboards) {
    EXPECT_EQ(k->GetWindowText(), "キーボード");
    CRect outer;
    k->GetWindowRect(&outer);
    EXPECT_EQ(outer.left, 40);
    EXPECT_EQ(outer.top, 50);
    EXPECT_EQ(k->m_pMidi, &Panel()->m_midi);
    EXPECT_FALSE(k->m_bPortButton);
  }
  Taken();
  Click(*keyboards[0], {160, 10});   // channel up
  Click(*keyboards[0], {250, 130});  // middle C
  Click(*keyboards[1], {250, 130});
  EXPECT_EQ(Taken(), (Sent{"91 3C 54", "81 3C 00", "90 3C 54", "80 3C 00"}));
  EXPECT_TRUE(ui.events.empty());
}

// The panel opens its keyboards without the port button; shown, it would run
// the port dialog on the panel's device object.
TEST_F(KeyboardCommand, PortButtonRunsThePortDialogOnThePanelsDevice) {
  vmx::win::Click(*Panel(), IDC_KEYBOARD);
  vmx::win::ProcessEvents();
  ASSERT_EQ(Keyboards().size(), 1u);
  CKeyboardFrame& k = *Keyboards()[0];
  std::vector<CMidi*> shown;
  vmx::win::ScopedModalHook hook([&](CDialog& d) {
    if (auto* port = dynamic_cast<CPortDialog*>(&d)) shown.push_back(port->m_pMidi);
    d.EndDialog(IDCANCEL);
  });
  Click(k, {375, 10});
  EXPECT_TRUE(shown.empty());
  k.m_bPortButton = true;
  Click(k, {375, 10});
  EXPECT_EQ(shown, std::vector<CMidi*>{&Panel()->m_midi});
}

}  // namespace
