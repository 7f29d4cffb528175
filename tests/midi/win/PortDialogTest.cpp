// The port settings dialog on a backend of the test's own: what it lists and
// selects, and how OK reopens the ports (output first) or stays open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/win/TestSeams.h"
#include "midi/Midi.h"
#include "midi/MidiCatalogue.h"
#include "midi/win/PortDialog.h"
#include "midi/win/PortDialogCatalogue.h"
#include "platform/UserServices.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"
#include "tests/support/ListedMidi.h"

namespace {

using vmx::test::ListedMidi;
using vmx::test::ListedPort;
using vmx::test::ListedPorts;
using vmx::win::ScopedModalHook;
using Strings = std::vector<std::string>;
using R = vmx::RecordingServices;
using Events = std::vector<R::Event>;

Strings Entries(const CComboBox& combo) {
  Strings texts;
  for (int i = 0; i < combo.GetCount(); ++i) {
    std::string t;
    combo.GetLBText(i, t);
    texts.push_back(t);
  }
  return texts;
}

std::vector<R::Event> Reported(const char* text) {
  return {R::BeepEvent(MB_ICONEXCLAMATION), R::BoxEvent(text, MB_ICONEXCLAMATION)};
}

class PortDialog : public ::testing::Test {
 protected:
  void SetUp() override { vmx::win::EnsureApplication(vmx::res::Install); }
  void TearDown() override {
    midi.CloseOut();
    midi.CloseIn();
  }

  // Runs the dialog on midi with hook working it; the result of DoModal.
  int Run(const std::function<void(CPortDialog&)>& hook) {
    ScopedModalHook modal([&](CDialog& d) { hook(static_cast<CPortDialog&>(d)); });
    CPortDialog dialog;
    dialog.SetMidi(&midi);
    return dialog.DoModal();
  }

  vmx::ScopedRecordingServices ui;
  CMidi midi;
};

TEST_F(PortDialog, ListsEveryDeviceAtItsNumberSelectsTheOpenOnesAndOkLeavesAnUnchosenPortAlone) {
  ListedMidi ports({{"A"}, {"B"}}, {{"C"}}, false);
  ASSERT_NE(midi.OpenOut(1), 0);
  const int result = Run([](CPortDialog& d) {
    EXPECT_EQ(d.GetWindowText(), "ポート設定");
    EXPECT_EQ(Entries(d.m_outCombo), (Strings{"A", "B"}));
    EXPECT_EQ(d.m_outCombo.GetCurSel(), 1);
    EXPECT_EQ(Entries(d.m_inCombo), (Strings{"C"}));
    EXPECT_EQ(d.m_inCombo.GetCurSel(), CB_ERR);
    vmx::win::Click(d, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(ui.events.empty());
  EXPECT_NE(midi.GetOutHandle(), 0);  // closed and opened again
  EXPECT_EQ(midi.GetOutDevice(), 1);
  EXPECT_EQ(midi.GetInHandle(), 0);
  EXPECT_EQ(midi.GetInDevice(), MIDI_DEVICE_NONE);
}

TEST_F(PortDialog, AHeldDeviceIsReportedTheDialogStaysOpenAndAnotherChoiceSucceeds) {
  struct Case {
    const char* name;
    bool output;
    const char* report;
  } cases[] = {
      {"output", true, midi_msg::kOutAllocated.textJp},
      {"input, after the output was reopened", false, midi_msg::kInAllocated.textJp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListedMidi ports({{"Free out"}, {"Held out", c.output}}, {{"Free in"}, {"Held in", !c.output}},
                     false);
    ASSERT_NE(midi.OpenOut(0), 0);
    ASSERT_NE(midi.OpenIn(0), 0);
    ui.Clear();
    const int id = c.output ? IDC_OUTPUTCOMBO : IDC_INPUTCOMBO;
    const int result = Run([&](CPortDialog& d) {
      vmx::win::SelectItem(d, id, 1);
      vmx::win::Click(d, IDOK);
      EXPECT_FALSE(d.IsEnded());
      EXPECT_EQ(ui.events, Reported(c.report));
      EXPECT_EQ(c.output ? midi.GetOutHandle() : midi.GetInHandle(), 0);  // closed, and the old number kept
      EXPECT_EQ(c.output ? midi.GetOutDevice() : midi.GetInDevice(), 0);
      if (c.output) EXPECT_NE(midi.GetInHandle(), 0);   // not touched
      else EXPECT_NE(midi.GetOutHandle(), 0);           // already reopened
      vmx::win::SelectItem(d, id, 0);
      vmx::win::Click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(ui.events.size(), 2u);
    EXPECT_NE(midi.GetOutHandle(), 0);
    EXPECT_NE(midi.GetInHandle(), 0);
    midi.CloseOut();
    midi.CloseIn();
  }
}

TEST_F(PortDialog, AnUnreadableDeviceIsAnEmptyEntryAndLaterOnesKeepTheirNumbers) {
  ListedMidi ports({{"A"}, {"Broken", false, true}, {"C"}}, {{"In"}}, false);
  Run([](CPortDialog& d) {
    EXPECT_EQ(Entries(d.m_outCombo), (Strings{"A", "", "C"}));
    vmx::win::SelectItem(d, IDC_OUTPUTCOMBO, 2);
    vmx::win::Click(d, IDOK);
  });
  EXPECT_TRUE(ui.events.empty());  // the unreadable name is no failure to report
  EXPECT_EQ(midi.GetOutDevice(), 2);
  EXPECT_NE(midi.GetOutHandle(), 0);
}

TEST_F(PortDialog, CancelChangesNothing) {
  ListedMidi ports({{"A"}, {"B"}}, {{"C"}}, false);
  ASSERT_NE(midi.OpenOut(0), 0);
  const HMIDIOUT before = midi.GetOutHandle();
  const int result = Run([](CPortDialog& d) {
    vmx::win::SelectItem(d, IDC_OUTPUTCOMBO, 1);
    vmx::win::SelectItem(d, IDC_INPUTCOMBO, 0);
    vmx::win::Click(d, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(midi.GetOutHandle(), before);
  EXPECT_EQ(midi.GetOutDevice(), 0);
  EXPECT_EQ(midi.GetInHandle(), 0);
}

TEST_F(PortDialog, NoDeviceAtAllIsSaidAtOnceOkFailsAndCancelCloses) {
  ListedMidi ports({}, {}, false);
  const int result = Run([&](CPortDialog& d) {
    EXPECT_EQ(ui.events, Reported(port_msg::kNoDevices.textJp));
    EXPECT_EQ(d.m_outCombo.GetSafeHwnd(), nullptr);  // the lists stay empty
    ui.Clear();
    vmx::win::Click(d, IDOK);
    EXPECT_EQ(ui.events, Reported(midi_msg::kOutNoDevice.textJp));
    EXPECT_FALSE(d.IsEnded());
    vmx::win::Click(d, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(PortDialog, OkOpensThePortTheUserSawWhenAnotherCameOrWentInFront) {
  ListedMidi ports({{"A"}, {"Synth"}}, {{"In"}}, false);
  Run([&](CPortDialog& d) {
    vmx::win::SelectItem(d, IDC_OUTPUTCOMBO, 1);
    ports.SetPorts({{"Plugged in"}, {"A"}, {"Synth"}}, {{"In"}});
    vmx::win::Click(d, IDOK);
  });
  EXPECT_EQ(midi.GetOutDevice(), 2);
  midi.CloseOut();

  Run([&](CPortDialog& d) {
    vmx::win::SelectItem(d, IDC_OUTPUTCOMBO, 2);
    ports.SetPorts({{"Plugged in"}, {"A"}}, {{"In"}});  // the chosen one is unplugged
    vmx::win::Click(d, IDOK);
    EXPECT_FALSE(d.IsEnded());
    vmx::win::Click(d, IDCANCEL);
  });
  EXPECT_EQ(ui.events, Reported(midi_msg::kOutBadDevice.textJp));
  EXPECT_EQ(midi.GetOutHandle(), 0);
}

TEST_F(PortDialog, TheOpenListIsWideEnoughForTheLongestName) {
  const std::string longName = "ＵＳＢ ＭＩＤＩ インターフェース ポート１ の長い名前";  // 31 characters
  ListedMidi ports({{"A"}, {longName}}, {{"B"}}, false);
  Run([](CPortDialog& d) {
    CRect box;
    d.m_outCombo.GetWindowRect(&box);
    EXPECT_GT(d.m_outCombo.GetDroppedWidth(), box.Width());
    d.m_inCombo.GetWindowRect(&box);
    EXPECT_EQ(d.m_inCombo.GetDroppedWidth(), box.Width());  // short names: as wide as the box
  });
}

}  // namespace
