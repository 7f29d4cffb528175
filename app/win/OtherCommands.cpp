// PORT, KEYBOARD and HEXDUMP.
#include <new>
#include <thread>

#include "status/AppCatalogue.h"
#include "app/win/ControlPanel.h"
#include "app/win/PanelTips.h"
#include "app/win/SysExApp.h"
#include "hexview/win/HexDumpDialog.h"
#include "keyboard/win/KeyboardFrame.h"
#include "midi/MidiCatalogue.h"
#include "midi/StoredPort.h"
#include "midi/win/PortDialog.h"
#include "platform/UserServices.h"
#include "platform/midi/ServerWait.h"
#include "res/ResourceIds.h"

namespace {

// The name of a device by its number, "" when it cannot be read.
std::string PortName(CMidi& midi, bool output, WORD device) {
  const char* name = output ? midi.GetOutDeviceName(device) : midi.GetInDeviceName(device);
  return name ? name : "";
}

}  // namespace

void CControlPanel::OpenStoredPorts() {
  using vmx::midi::ListedPortNames;
  using vmx::midi::StoredPortDevice;
  // A server that did not answer is told once, in the driver's words; a
  // stored port it would have listed is then not looked for (its number
  // would name no device, or another one).
  const bool answered = m_midi.CheckSystemAnswered();
  if (!answered) m_midi.m_status.Report();
  const auto outs = ListedPortNames(m_midi, true);
  const WORD out = StoredPortDevice(static_cast<WORD>(m_pApp->GetOutDeviceId()), m_pApp->GetOutPortName(), outs);
  if (out != MIDI_DEVICE_NONE && (answered || out < outs.size()) && !m_midi.OpenOut(out)) m_midi.m_status.Report();
  const auto ins = ListedPortNames(m_midi, false);
  const WORD in = StoredPortDevice(static_cast<WORD>(m_pApp->GetInDeviceId()), m_pApp->GetInPortName(), ins);
  if (in != MIDI_DEVICE_NONE && (answered || in < ins.size()) && !m_midi.OpenIn(in)) m_midi.m_status.Report();
  ShowPortsInTip();
}

void CControlPanel::TellServerWaits() {
  // The panel handles no window messages while a MIDI call waits, so the
  // line is painted at once; calls from other threads are not the panel's.
  vmx::midi::SetServerWaitObserver([this, self = std::this_thread::get_id()](const vmx::midi::ServerWaitNotice& n) {
    if (std::this_thread::get_id() != self) return;
    using Phase = vmx::midi::ServerWaitNotice::Phase;
    std::string line;
    if (n.phase == Phase::Waiting) line = midi_msg::WaitingForServer(n.server).jp;
    // What stays once the box that tells it is gone.
    if (n.phase == Phase::GaveUp) {
      char text[256];
      midiOutGetErrorText(MIDIERR_NOANSWER, text, sizeof text);
      line = text;
    }
    SetDlgItemText(IDC_STATUS, line);
    if (CWnd* line = GetDlgItem(IDC_STATUS)) line->UpdateWindow();
  });
}

void CControlPanel::ShowPortsInTip() {
  const auto name = [this](bool output) {
    const bool open = output ? m_midi.GetOutHandle() != 0 : m_midi.GetInHandle() != 0;
    const std::string n = open ? PortName(m_midi, output, output ? m_midi.GetOutDevice() : m_midi.GetInDevice()) : "";
    return n.empty() ? std::string(panel_tip::kNoPort.textJp) : n;
  };
  m_toolTip.UpdateTipText(std::string(panel_tip::kPort.textJp) + "\nIN: " + name(false) + "  OUT: " + name(true),
                          &m_btnPort);
}

void CControlPanel::OnPort() {
  SetDlgItemText(IDC_STATUS, "");
  CPortDialog dialog(nullptr);
  dialog.SetMidi(&m_midi);
  const int result = dialog.DoModal();
  ShowPortsInTip();  // a failed reopen may have closed a port even when cancelled
  if (result != IDOK) return;
  const WORD out = m_midi.GetOutDevice(), in = m_midi.GetInDevice();
  if (in == MIDI_DEVICE_NONE || out == MIDI_DEVICE_NONE) return;
  m_pApp->SetDeviceIds(out, in);
  m_pApp->SetPortNames(PortName(m_midi, true, out), PortName(m_midi, false, in));
}

void CControlPanel::OnKeyboard() {
  SetDlgItemText(IDC_STATUS, "");
  CKeyboardFrame* keyboard = nullptr;
  try {
    keyboard = new CKeyboardFrame;
  } catch (const std::bad_alloc&) {
    vmx::Services().Beep(MB_ICONHAND);
    StatusRecord::ShowRecord(app_msg::kKeyboardNoMemory);
    return;
  }
  keyboard->SetMidi(&m_midi);
  keyboard->SetPortButton(FALSE);
  keyboard->SetPortDialog([this](CMidi* midi) {
    CPortDialog dialog(nullptr);
    dialog.SetMidi(midi);
    dialog.DoModal();
    ShowPortsInTip();
  });
  // A window that cannot be made (its images, its controls) takes the object
  // with it; the user hears why instead of seeing nothing.
  if (!keyboard->Create(this)) {
    vmx::Services().Beep(MB_ICONHAND);
    StatusRecord::ShowRecord(app_msg::kKeyboardNoResource);
  }
}

void CControlPanel::OnHexDump() {
  SetDlgItemText(IDC_STATUS, "");
  CHexDumpDialog viewer(CPoint(m_pApp->GetPosX(), m_pApp->GetPosY()));
  viewer.DoModal();
}
