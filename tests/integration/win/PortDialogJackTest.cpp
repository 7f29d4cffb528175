// The port dialog over the JACK driver: the tests' instrument is listed by
// its ports' names, and OK opens exactly those ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "framework/win/TestSeams.h"
#include "midi/Midi.h"
#include "midi/win/PortDialog.h"
#include "platform/UserServices.h"
#include "platform/midi/MidiTesting.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"
#include "tests/integration/support/JackInstrument.h"

namespace {

using namespace std::chrono_literals;

int IndexOf(const CComboBox& combo, const std::string& name) {
  for (int i = 0; i < combo.GetCount(); ++i) {
    std::string t;
    combo.GetLBText(i, t);
    if (t == name) return i;
  }
  return -1;
}

TEST(PortDialogJack, TheInstrumentsPortsAreListedByNameAndOkOpensThem) {
  vmx::test::UseTestJackServer(0);
  vmx::win::EnsureApplication(vmx::res::Install);
  vmx::ScopedRecordingServices ui;
  {
    vmx::test::JackInstrument synth("vmx-port-dialog");
    ASSERT_TRUE(synth.IsOpen()) << synth.Error();
    CMidi midi;
    int out = -1, in = -1;
    vmx::win::ScopedModalHook modal([&](CDialog& d) {
      auto& dialog = static_cast<CPortDialog&>(d);
      out = IndexOf(dialog.m_outCombo, synth.InputPort());
      in = IndexOf(dialog.m_inCombo, synth.OutputPort());
      EXPECT_GE(IndexOf(dialog.m_outCombo, "Velmorax Virtual Synth"), 0);  // the built-in devices after them
      if (out < 0 || in < 0) return;  // cancelled
      vmx::win::SelectItem(d, IDC_OUTPUTCOMBO, out);
      vmx::win::SelectItem(d, IDC_INPUTCOMBO, in);
      vmx::win::Click(d, IDOK);
    });
    CPortDialog dialog;
    dialog.SetMidi(&midi);
    EXPECT_EQ(dialog.DoModal(), IDOK) << "output " << out << ", input " << in;
    EXPECT_TRUE(ui.events.empty());
    ASSERT_NE(midi.GetOutHandle(), 0);
    ASSERT_NE(midi.GetInHandle(), 0);
    EXPECT_EQ(midi.GetOutDevice(), out);
    EXPECT_EQ(midi.GetInDevice(), in);

    const std::vector<BYTE> dump = vmx::test::MakeSysEx(64, 3);
    ASSERT_TRUE(midi.SendExclusive(dump.data(), static_cast<short>(dump.size())));
    ASSERT_TRUE(synth.WaitReceived(dump.size(), 10s)) << synth.Error();
    EXPECT_EQ(synth.Received(), dump);
    midi.CloseOut();
    midi.CloseIn();
  }
  vmx::midi::ResetMidiSystem();  // our JACK client closes rather than dying with the process
}

}  // namespace
