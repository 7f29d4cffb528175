// PORT: the port dialog from the panel, what the application object keeps
// for the settings file, the stored names that follow their ports from one
// start to the next, and the tips of the panel's picture buttons.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "status/AppCatalogue.h"
#include "framework/win/TestSeams.h"
#include "midi/MidiCatalogue.h"
#include "midi/win/PortDialog.h"
#include "res/ResourceIds.h"
#include "tests/app/win/support/AppFixture.h"
#include "tests/support/ListedMidi.h"

namespace {

using namespace apptest;
using vmx::test::ListedMidi;
using vmx::test::ListedPorts;
using vmx::win::ScopedModalHook;

class PortCommand : public AppTest {
 protected:
  // PORT with the dialog worked by choose (before OK) or cancelled.
  void Port(int out, int in, bool ok = true) {
    ScopedModalHook modal([&](CDialog& d) {
      if (out >= 0) vmx::win::SelectItem(d, IDC_OUTPUTCOMBO, out);
      if (in >= 0) vmx::win::SelectItem(d, IDC_INPUTCOMBO, in);
      vmx::win::Click(d, ok ? IDOK : IDCANCEL);
    });
    vmx::win::Click(*Panel(), IDC_PORT);
    ASSERT_EQ(modal.Calls(), 1);
  }
  std::string Tip(CWnd& button) {
    std::string text;
    Panel()->m_toolTip.GetText(text, &button);
    return text;
  }
  void Restart() {
    Panel()->Shutdown();
    Exit();
    app.reset();
    ui.Clear();
    Start();
  }

  std::optional<ListedMidi> ports;
};

TEST_F(PortCommand, OkWithOneListLeftUnchosenStoresNothing) {
  ports.emplace(ListedPorts{{"A"}, {"B"}}, ListedPorts{{"C"}}, false);
  WriteSettings("[MIDI device ID]\nOut=1\n");
  Start();
  Port(-1, -1);
  EXPECT_EQ(Panel()->m_midi.GetOutDevice(), 1);
  EXPECT_NE(Panel()->m_midi.GetOutHandle(), 0);
  EXPECT_EQ(app->GetInDeviceId(), MIDI_DEVICE_NONE);
  Panel()->Shutdown();
  Exit();
  EXPECT_EQ(ReadSettings(), "[MIDI device ID]\nOut=1\n\n[Window]\nPosX=50\nPosY=100\n");
}

TEST_F(PortCommand, CancelStoresNothingAndOkStoresBothNumbersAndNamesWrittenAtExit) {
  ports.emplace(ListedPorts{{"A"}, {"B"}}, ListedPorts{{"C"}}, false);
  Start();
  Port(1, 0, false);
  EXPECT_EQ(app->GetOutDeviceId(), MIDI_DEVICE_NONE);
  EXPECT_EQ(Panel()->m_midi.GetOutHandle(), 0);
  Port(1, 0);
  EXPECT_EQ(app->GetOutDeviceId(), 1);
  EXPECT_EQ(app->GetInDeviceId(), 0);
  Panel()->Shutdown();
  Exit();
  EXPECT_EQ(ReadSettings(), "[Window]\nPosX=50\nPosY=100\n\n[MIDI device ID]\nOut=1\nIn=0\nOutName=B\nInName=C\n");
}

TEST_F(PortCommand, AStoredNameFollowsItsPortAndAPortThatWentIsReportedNotReplaced) {
  Start();  // the built-in devices only: output 1 is the synth
  Port(1, 0);
  EXPECT_EQ(app->GetOutPortName(), "Velmorax Virtual Synth");

  // One more system port in front moves the synth to output 2.
  ports.emplace(ListedPorts{{"USB MIDI 1"}}, ListedPorts{{"USB MIDI 1"}});
  Restart();
  EXPECT_TRUE(ui.events.empty());
  EXPECT_EQ(Panel()->m_midi.GetOutDevice(), 2);
  EXPECT_EQ(Panel()->m_midi.GetInDevice(), 1);  // the loopback, also moved
  EXPECT_STREQ(Panel()->m_midi.GetOutDeviceName(Panel()->m_midi.GetOutDevice()), "Velmorax Virtual Synth");

  // Without the built-in devices the synth is gone: said so, and output 1 (the
  // stored number) is not opened in its place.
  ports.reset();
  ports.emplace(ListedPorts{{"USB MIDI 1"}, {"USB MIDI 2"}}, ListedPorts{{"USB MIDI 1"}}, false);
  Restart();
  EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{midi_msg::kOutBadDevice.textJp, midi_msg::kInBadDevice.textJp}));
  EXPECT_EQ(Panel()->m_midi.GetOutHandle(), 0);
  EXPECT_EQ(Panel()->m_midi.GetInHandle(), 0);
  Panel()->Shutdown();
  Exit();  // the choice is kept for when the device is back
  EXPECT_NE(ReadSettings().find("Out=1\nIn=0\nOutName=Velmorax Virtual Synth\nInName=Velmorax Loopback\n"),
            std::string::npos)
      << ReadSettings();
}

// A name no line of the file can hold is kept escaped, so it too follows its
// port and, once the port is gone, its number opens nothing else.
TEST_F(PortCommand, ANameWithALineBreakIsStoredEscapedAndFollowedLikeAnyOther) {
  ports.emplace(ListedPorts{{"A"}, {"two\nlines\\"}}, ListedPorts{{"C"}}, false);
  Start();
  Port(1, 0);
  Panel()->Shutdown();
  Exit();
  EXPECT_EQ(ReadSettings(),
            "[Window]\nPosX=50\nPosY=100\n\n[MIDI device ID]\nOut=1\nIn=0\nOutNameEscaped=two\\nlines\\\\\nInName=C\n");

  ports.reset();
  ports.emplace(ListedPorts{{"New"}, {"A"}, {"two\nlines\\"}}, ListedPorts{{"C"}}, false);
  app.reset();
  Start();
  EXPECT_EQ(Panel()->m_midi.GetOutDevice(), 2);

  ports.reset();
  ports.emplace(ListedPorts{{"A"}, {"B"}}, ListedPorts{{"C"}}, false);
  Restart();
  EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{midi_msg::kOutBadDevice.textJp}));
  EXPECT_EQ(Panel()->m_midi.GetOutHandle(), 0);
}

TEST_F(PortCommand, SettingsWithNumbersOnlyOpenByNumber) {
  ports.emplace(ListedPorts{{"USB MIDI 1"}}, ListedPorts{{"USB MIDI 1"}});
  WriteSettings("[MIDI device ID]\nOut=1\nIn=0\n");
  Start();
  EXPECT_TRUE(ui.events.empty());
  EXPECT_EQ(Panel()->m_midi.GetOutDevice(), 1);
  EXPECT_NE(Panel()->m_midi.GetOutHandle(), 0);
  EXPECT_EQ(Panel()->m_midi.GetInDevice(), 0);
  Panel()->Shutdown();
  Exit();
  EXPECT_EQ(ReadSettings(), "[MIDI device ID]\nOut=1\nIn=0\n\n[Window]\nPosX=50\nPosY=100\n");
}

TEST_F(PortCommand, EveryPictureButtonNamesItsCommandAndPortNamesThePortsInUse) {
  WriteSettings("[MIDI device ID]\nOut=1\n");
  Start();
  CControlPanel& p = *Panel();
  const std::pair<CWnd*, const char*> named[] = {
      {&p.m_btnSend, "SEND"}, {&p.m_btnRcv, "RCV"},   {&p.m_btnStop, "STOP"}, {&p.m_btnKeyboard, "KEYBOARD"},
      {&p.m_btnPort, "PORT"}, {&p.m_btnHelp, "HELP"}, {&p.m_btnExit, "EXIT"}, {&p.m_btnHexDump, "HEXDUMP"},
  };
  for (const auto& [button, command] : named) EXPECT_EQ(Tip(*button).rfind(std::string(command) + ": ", 0), 0u) << command;
  EXPECT_EQ(Tip(p.m_btnPort), "PORT: ポート設定\nIN: なし  OUT: Velmorax Virtual Synth");
  Port(0, 1);
  EXPECT_EQ(Tip(p.m_btnPort), "PORT: ポート設定\nIN: Velmorax Virtual Synth  OUT: Velmorax Loopback");
}

}  // namespace
