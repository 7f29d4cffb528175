// CMidi: the program's one owner of MIDI ports. It holds at most one open
// output and one open input, remembers the device numbers they were opened
// with, lists devices by number and name, and carries what System-Exclusive
// sending (MidiSend.cpp), reception (MidiReceive.cpp) and channel messages
// (MidiShort.cpp) need. It never shows anything: every operation that can
// fail leaves its reason in m_status and returns a failure value; the caller
// decides whether to Report it.
#pragma once

#include <cstddef>
#include <string>

#include "app/status/StatusRecord.h"
#include "framework/core/Arrays.h"
#include "framework/core/File.h"
#include "midi/GlobalBuffer.h"
#include "platform/Types.h"
#include "platform/midi/MmSystem.h"

// No device chosen, in the settings and in CMidi.
constexpr WORD MIDI_DEVICE_NONE = 999;

class CMidi {
 public:
  static constexpr int kInBufferCount = 40;
  static constexpr std::size_t kTransferBytes = 1024;

  CMidi();
  // Releases what the caller left behind (a running reception, open ports),
  // so no driver is left writing into a destroyed object; the panel normally
  // does all of it before.
  ~CMidi();
  CMidi(const CMidi&) = delete;
  CMidi& operator=(const CMidi&) = delete;

  // Ports. OpenOut/OpenIn and the name queries begin with Reset of m_status.
  HMIDIOUT OpenOut(WORD device);  // the new handle, or 0 (m_status says why)
  HMIDIIN OpenIn(WORD device);
  void CloseOut();  // no result, no status change
  void CloseIn();
  HMIDIOUT GetOutHandle() const { return m_hMidiOut; }
  HMIDIIN GetInHandle() const { return m_hMidiIn; }
  WORD GetOutDevice() const { return m_nOutDevice; }
  WORD GetInDevice() const { return m_nInDevice; }
  UINT GetOutDeviceCount() const;
  UINT GetInDeviceCount() const;
  // m_szDeviceName holding the product name, or null (record 14 / 16); both share the buffer.
  const char* GetOutDeviceName(WORD device);
  const char* GetInDeviceName(WORD device);

  // Fills status's midiErrorText with the MIDI system's text for result and returns it.
  static const char* SetMidiErrorText(StatusRecord& status, WORD result);

  // System-Exclusive sending (midi/MidiSend.cpp).
  BOOL SendExclusive(const BYTE* data, short count);
  static short FindExclusiveEnd(const BYTE* chunk, short count);
  BOOL SendFile(const std::string& path);

  // System-Exclusive reception (midi/MidiReceive.cpp).
  BOOL StartReceive(DWORD blockSize, short count);
  BOOL PollReceive(DWORD* byteCount, BYTE* destination);
  BOOL StopReceive();
  BOOL StartReceiveToFile(const std::string& path);
  BOOL PollReceiveToFile(DWORD* byteCount);
  BOOL StopReceiveToFile();
  // System-Exclusive bytes the open input's driver could not keep since the
  // port was opened (its staging bound exceeded, or the system overran); 0
  // with no input open.
  DWORD GetLostBytes() const;

  // Channel messages (midi/MidiShort.cpp).
  BOOL SendShortMessage(short kind, short channel, short data1, short data2);
  BOOL NoteOff(short channel, short note, short velocity);
  BOOL NoteOn(short channel, short note, short velocity);
  BOOL PolyPressure(short channel, short note, short pressure);
  BOOL ControlChange(short channel, short controller, short value);
  BOOL ProgramChange(short channel, short program);
  BOOL ChannelPressure(short channel, short pressure);
  BOOL PitchBend(short channel, short lsb, short msb);

  // The object's data, in the old declaration order; open to its callers as
  // the old class's members were (the panel reports m_status).
  StatusRecord m_status;
  HMIDIOUT m_hMidiOut = 0;
  HMIDIIN m_hMidiIn = 0;
  WORD m_nOutDevice = MIDI_DEVICE_NONE;
  WORD m_nInDevice = MIDI_DEVICE_NONE;
  CWordArray m_inQueue;                     // queued input blocks, oldest (completed next) first
  MIDIHDR m_inHeaders[kInBufferCount];      // header i describes block i
  GlobalBuffer m_inBuffers[kInBufferCount];
  CFile m_recvFile;
  BYTE m_transfer[kTransferBytes] = {};
  CFileException m_recvFileError;
  char m_szDeviceName[kPnameBytes] = {};    // at most 31 characters (UTF-8), zero-terminated
  BYTE m_shortMsg[4] = {};                  // the last channel message composed
  short m_nInBuffers = 0;
};
