#include "app/win/SysExApp.h"


#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "app/win/ControlPanel.h"
#include "status/AppCatalogue.h"
#include "midi/Midi.h"
#include "midi/PortSettings.h"
#include "midi/StoredPort.h"
#include "platform/Profile.h"
#include "platform/Task.h"
#include "platform/Text.h"
#include "platform/UserServices.h"
#include "res/ResourceIds.h"

namespace {
namespace port_settings = vmx::port_settings;
constexpr const char* kWindow = "Window";
// Where a recording kept by an end from outside is, until the next start has told it.
constexpr const char* kReception = "Reception";
constexpr const char* kKept = "Kept";
constexpr short kDefaultPosX = 50;
constexpr short kDefaultPosY = 100;
}  // namespace

CSysExApp::CSysExApp()
    : m_nOutDeviceId(MIDI_DEVICE_NONE), m_nInDeviceId(MIDI_DEVICE_NONE), m_nPosX(kDefaultPosX), m_nPosY(kDefaultPosY) {}

short CSysExApp::ReadSetting(const char* section, const char* key, short def) const {
  const int value = GetProfileInt(section, key, def);
  if (value < std::numeric_limits<short>::min() || value > std::numeric_limits<short>::max()) return def;
  return static_cast<short>(value);
}

BOOL CSysExApp::InitInstance() {
  SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));

  vmx::RecordStartDirectory();
  m_szStartDir = vmx::StartDirectory();

  if (GetProfilePath().empty())
    std::fprintf(stderr, "velmorax: HOME is not set, so the settings (the panel's place, the ports) are not kept\n");
  if (const int err = vmx::SettingsReadError(GetProfilePath())) {
    m_settingsUnreadable = true;
    std::fprintf(stderr, "velmorax: the settings file %s cannot be read (%s); the defaults are used and it is left as it is\n",
                 vmx::EscapeControls(GetProfilePath()).c_str(), err == EFBIG ? "over 1 MiB" : std::strerror(err));
    StatusRecord::ShowRecord(app_msg::kSettingsUnreadable);
  }
  m_nPosX = ReadSetting(kWindow, "PosX", kDefaultPosX);
  m_nPosY = ReadSetting(kWindow, "PosY", kDefaultPosY);
  m_nOutDeviceId = ReadSetting(port_settings::kSection, port_settings::kOut, MIDI_DEVICE_NONE);
  m_nInDeviceId = ReadSetting(port_settings::kSection, port_settings::kIn, MIDI_DEVICE_NONE);
  m_outName = vmx::midi::ReadStoredPortName(true, GetProfilePath());
  m_inName = vmx::midi::ReadStoredPortName(false, GetProfilePath());

  std::vector<vmx::BadSendSetting> bad;
  m_send = vmx::ResolveSendSettings(GetProfilePath(), {}, &bad);
  for (const vmx::BadSendSetting& b : bad)
    std::fprintf(stderr, "velmorax: the settings file's [%s] %s=%s is not used (not a whole number in range)\n",
                 vmx::send_settings::kSection, b.key.c_str(), vmx::EscapeControls(b.value).c_str());
  if (!bad.empty()) StatusRecord::ShowRecord(app_msg::kBadSendSetting);
  m_sendRate = std::make_unique<vmx::ScopedSendRate>(m_send);  // before the panel opens the ports

  if (m_nOutDeviceId == MIDI_DEVICE_NONE || m_nInDeviceId == MIDI_DEVICE_NONE)
    StatusRecord::ShowRecord(app_msg::kPortNotSet);
  // Told once: the key goes at this run's exit. A recording the user has
  // dealt with meanwhile is not mentioned.
  struct stat kept;
  if (const std::string path = GetProfileString(kReception, kKept); !path.empty() && ::lstat(path.c_str(), &kept) == 0) {
    vmx::Services().Beep(MB_ICONASTERISK);
    vmx::Services().MessageBox(std::string(app_msg::kRecordingKept.textJp) + path, MB_ICONASTERISK);
  }

  auto* panel = new CControlPanel(this);
  if (!panel->m_hWnd) {  // only a build without its resources gets here
    std::fprintf(stderr, "velmorax: the control panel could not be built (dialog %d missing)\n", IDD_CONTROLPANEL);
    panel->m_midi.CloseOut();
    panel->m_midi.CloseIn();
    delete panel;
    return FALSE;
  }
  m_pMainWnd = panel;
  panel->m_sendFile = m_openFile;
  panel->m_midi.m_sendIntervalMs = m_send.intervalMs;
  panel->SetIcon(LoadIcon(IDI_APPICON));
  return TRUE;
}

int CSysExApp::ExitInstance() {
  m_sendRate.reset();
  if (GetProfilePath().empty() || m_settingsUnreadable) return CWinApp::ExitInstance();  // said at the start
  bool ok = true;
  int cause = 0;
  const auto check = [&](BOOL written) {
    if (written) return;
    if (ok) cause = errno;
    ok = false;
  };
  // A name goes with its number; without one (a port whose name could not be
  // read) the number alone counts.
  using namespace port_settings;
  check(WriteProfileInt(kWindow, "PosX", m_nPosX));
  check(WriteProfileInt(kWindow, "PosY", m_nPosY));
  if (m_nOutDeviceId != MIDI_DEVICE_NONE) check(WriteProfileInt(kSection, kOut, m_nOutDeviceId));
  if (m_nInDeviceId != MIDI_DEVICE_NONE) check(WriteProfileInt(kSection, kIn, m_nInDeviceId));
  if (m_nOutDeviceId != MIDI_DEVICE_NONE) check(vmx::midi::WriteStoredPortName(true, m_outName, GetProfilePath()));
  if (m_nInDeviceId != MIDI_DEVICE_NONE) check(vmx::midi::WriteStoredPortName(false, m_inName, GetProfilePath()));
  // A path no line of the file can hold is not kept (WriteProfileString refuses it).
  const bool keptBreaks = m_keptRecording.find_first_of("\r\n") != std::string::npos;
  check(WriteProfileString(kReception, kKept, m_keptRecording.empty() || keptBreaks ? nullptr : m_keptRecording.c_str()));
  if (!ok) {
    std::fprintf(stderr, "velmorax: the settings could not be saved in %s: %s\n",
                 vmx::EscapeControls(GetProfilePath()).c_str(), std::strerror(cause));
    return 1;
  }
  // A normal end is a success to the shell and to launchers (the old
  // program returned 1 here, which read as a failure).
  return CWinApp::ExitInstance();
}

void CSysExApp::SetDeviceIds(int outDevice, int inDevice) {
  m_nOutDeviceId = static_cast<short>(outDevice);
  m_nInDeviceId = static_cast<short>(inDevice);
}

int CSysExApp::OnEndRequested(int signal) {
  auto* panel = static_cast<CControlPanel*>(m_pMainWnd);
  if (panel && panel->SendUnderWay()) {
    panel->EndSendForExit(signal);
    return kEndLater;
  }
  if (panel) m_keptRecording = panel->EndForExit();
  return ExitInstance();
}

void CSysExApp::OnOutOfMemory() { StatusRecord::ShowRecord(app_msg::kNoMemory); }

void CSysExApp::SetPortNames(const std::string& outName, const std::string& inName) {
  m_outName = outName;
  m_inName = inName;
}

void CSysExApp::SetPosition(int x, int y) {
  m_nPosX = static_cast<short>(x);
  m_nPosY = static_cast<short>(y);
}
