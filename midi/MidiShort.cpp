#include "midi/Midi.h"
#include "midi/MidiCatalogue.h"

BOOL CMidi::SendShortMessage(short kind, short channel, short data1, short data2) {
  m_status.Reset();
  // The first check that fails decides the message.
  if (m_hMidiOut == 0) {
    m_status.Set(midi_msg::kShortNotOpen);
    return FALSE;
  }
  if (channel > 16 || channel < 1) {
    m_status.Set(midi_msg::kBadChannel);
    return FALSE;
  }
  if (data1 > 127 || data1 < 0) {
    m_status.Set(midi_msg::kBadData1);
    return FALSE;
  }
  if (data2 > 127 || data2 < 0) {
    m_status.Set(midi_msg::kBadData2);
    return FALSE;
  }
  m_shortMsg[0] = static_cast<BYTE>(kind + channel - 1);
  m_shortMsg[1] = static_cast<BYTE>(data1);
  m_shortMsg[2] = static_cast<BYTE>(data2);
  m_shortMsg[3] = 0;
  const DWORD packed = DWORD{m_shortMsg[0]} | DWORD{m_shortMsg[1]} << 8 | DWORD{m_shortMsg[2]} << 16 |
                       DWORD{m_shortMsg[3]} << 24;
  if (const MMRESULT r = midiOutShortMsg(m_hMidiOut, packed)) {
    SetMidiFailure(r);
    return FALSE;
  }
  return TRUE;
}

BOOL CMidi::NoteOff(short channel, short note, short velocity) { return SendShortMessage(0x80, channel, note, velocity); }

BOOL CMidi::NoteOn(short channel, short note, short velocity) { return SendShortMessage(0x90, channel, note, velocity); }

BOOL CMidi::PolyPressure(short channel, short note, short pressure) {
  return SendShortMessage(0xA0, channel, note, pressure);
}

BOOL CMidi::ControlChange(short channel, short controller, short value) {
  return SendShortMessage(0xB0, channel, controller, value);
}

BOOL CMidi::ProgramChange(short channel, short program) { return SendShortMessage(0xC0, channel, program, 0); }

BOOL CMidi::ChannelPressure(short channel, short pressure) { return SendShortMessage(0xD0, channel, pressure, 0); }

BOOL CMidi::PitchBend(short channel, short lsb, short msb) { return SendShortMessage(0xE0, channel, lsb, msb); }
