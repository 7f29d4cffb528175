#include "midi/Midi.h"

#include <cerrno>
#include <cstring>

#include "midi/MidiCatalogue.h"
#include "platform/Text.h"

CMidi::CMidi() { m_status.Reset(); }

CMidi::~CMidi() {
  if (m_hMidiIn) {
    // The driver must give back every header in this object before it goes.
    midiInReset(m_hMidiIn);
    for (int i = 0; i < m_inQueue.GetSize(); ++i) {
      const WORD k = m_inQueue[i];
      midiInUnprepareHeader(m_hMidiIn, &m_inHeaders[k], sizeof(MIDIHDR));
      m_inBuffers[k].Free();
    }
    m_inQueue.RemoveAll();
  }
  CloseIn();
  CloseOut();
}

HMIDIOUT CMidi::OpenOut(WORD device) {
  m_status.Reset();
  // A handle overwritten below would leave its port open and held for good.
  CloseOut();
  const UINT count = midiOutGetNumDevs();
  if (count == 0) {
    m_status.Set(midi_msg::kOutNoDevice);
    m_hMidiOut = 0;
    return 0;
  }
  if (count <= device) {  // also 999 and the mapper's 0xFFFF
    m_status.Set(midi_msg::kOutBadDevice);
    m_hMidiOut = 0;
    return 0;
  }
  if (const MMRESULT r = midiOutOpen(&m_hMidiOut, device, 0, 0, 0); r != MMSYSERR_NOERROR) {
    // A server that did not answer is no program holding the port: its own words.
    if (r == MIDIERR_NOANSWER)
      m_status.Set(midi_msg::kMciError, SetMidiErrorText(m_status, static_cast<WORD>(r)));
    else
      m_status.Set(midi_msg::kOutAllocated);
    m_hMidiOut = 0;
    return 0;
  }
  m_nOutDevice = device;
  return m_hMidiOut;
}

HMIDIIN CMidi::OpenIn(WORD device) {
  m_status.Reset();
  CloseIn();
  const UINT count = midiInGetNumDevs();
  if (count == 0) {
    m_status.Set(midi_msg::kInNoDevice);
    m_hMidiIn = 0;
    return 0;
  }
  if (count <= device) {
    m_status.Set(midi_msg::kInBadDevice);
    m_hMidiIn = 0;
    return 0;
  }
  if (const MMRESULT r = midiInOpen(&m_hMidiIn, device, 0, 0, 0); r != MMSYSERR_NOERROR) {
    // A server that did not answer is no program holding the port: its own words.
    if (r == MIDIERR_NOANSWER)
      m_status.Set(midi_msg::kMciError, SetMidiErrorText(m_status, static_cast<WORD>(r)));
    else
      m_status.Set(midi_msg::kInAllocated);
    m_hMidiIn = 0;
    return 0;
  }
  m_nInDevice = device;
  return m_hMidiIn;
}

void CMidi::CloseOut() {
  if (m_hMidiOut) midiOutClose(m_hMidiOut);
  m_hMidiOut = 0;
}

void CMidi::CloseIn() {
  if (m_hMidiIn) midiInClose(m_hMidiIn);
  m_hMidiIn = 0;
}

UINT CMidi::GetOutDeviceCount() const { return midiOutGetNumDevs(); }

UINT CMidi::GetInDeviceCount() const { return midiInGetNumDevs(); }

const char* CMidi::GetOutDeviceName(WORD device) {
  m_status.Reset();
  MIDIOUTCAPS caps;
  if (midiOutGetDevCaps(device, &caps, sizeof caps) != MMSYSERR_NOERROR) {
    m_status.Set(midi_msg::kOutCapsFailed);
    return nullptr;
  }
  static_assert(sizeof caps.szPname == sizeof m_szDeviceName);
  std::memcpy(m_szDeviceName, caps.szPname, sizeof m_szDeviceName);
  m_szDeviceName[sizeof m_szDeviceName - 1] = '\0';
  return m_szDeviceName;
}

const char* CMidi::GetInDeviceName(WORD device) {
  m_status.Reset();
  MIDIINCAPS caps;
  if (midiInGetDevCaps(device, &caps, sizeof caps) != MMSYSERR_NOERROR) {
    m_status.Set(midi_msg::kInCapsFailed);
    return nullptr;
  }
  static_assert(sizeof caps.szPname == sizeof m_szDeviceName);
  std::memcpy(m_szDeviceName, caps.szPname, sizeof m_szDeviceName);
  m_szDeviceName[sizeof m_szDeviceName - 1] = '\0';
  return m_szDeviceName;
}

TwinText midi_msg::WaitingForServer(const std::string& server) {
  return Filled(kWaitingForServer, {vmx::EscapeControls(server)});
}

BOOL CMidi::CheckSystemAnswered() {
  m_status.Reset();
  for (const vmx::midi::UnreachedMidi& u : vmx::midi::UnreachedSystemMidi()) {
    if (u.error != ETIMEDOUT) continue;
    m_status.Set(midi_msg::kMciError, SetMidiErrorText(m_status, MIDIERR_NOANSWER));
    return FALSE;
  }
  return TRUE;
}

TwinText CMidi::SetMidiErrorText(StatusRecord& status, WORD result) {
  char text[128];
  midiOutGetErrorText(result, text, sizeof text);
  return status.SetMidiErrorTextRaw({text, vmx::midi::EnglishErrorText(result)});
}

StatusRecord CMidi::MidiFailure(MMRESULT result) {
  StatusRecord status;
  status.Set(midi_msg::kMciError, SetMidiErrorText(status, static_cast<WORD>(result)));
  return status;
}
