// "Velmorax Virtual Synth": a small instrument on the other side of the cable,
// so the program's whole job can be done with no hardware. Its requests are
// the ones the sample bulkreq.ini defines; keep the two in step.
//
// Protocol (hex; manufacturer id 7D, the non-commercial id; model id 56;
// dd = device byte, 00 or 7F, both accepted):
//   Voice request    F0 7D 56 dd 10 vv F7          vv = 00..3F
//     answer: the dump of voice vv (136 bytes)
//   Bank request     F0 7D 56 dd 11 F7
//     answer: the 64 voice dumps, 00 to 3F, back to back (8704 bytes)
//   Voice dump       F0 7D 56 00 20 vv <128 data bytes> cs F7
//     cs = (-(sum of the 128 data bytes)) & 7F. Sent to it (device byte 00
//     or 7F) with a correct checksum and vv < 40 hex, it replaces voice vv, so
//     a dump saved from it and sent back restores it; any other is ignored.
//   Identity request F0 7E 7F 06 01 F7 (or device byte 00)
//     answer: F0 7E 00 06 02 7D 56 00 01 00 00 01 00 F7
// Anything else (channel messages, other System-Exclusive) is ignored. Its
// answers travel back at the cable's rate through its input port; with no
// input open they go nowhere, as with an unplugged cable.
//
// Factory voices: 128 data bytes each, deterministic. Bytes 0-9 are the name
// in ASCII, "Voice 01" to "Voice 64" padded with spaces; byte i of the rest is
// (v * 17 + i * 5 + (i * i) % 11) & 7F for voice v (0-based).
#pragma once

#include <cstddef>
#include <mutex>
#include <span>
#include <vector>

#include "platform/Types.h"

namespace vmx::midi {

class VirtualSynth {
 public:
  static constexpr BYTE kManufacturer = 0x7D;
  static constexpr BYTE kModel = 0x56;
  static constexpr int kVoices = 64;
  static constexpr std::size_t kVoiceBytes = 128;
  static constexpr std::size_t kDumpBytes = 136;

  VirtualSynth() { ResetBank(); }

  // Takes the bytes that reach the instrument, in any chunks; returns what it
  // answers to the messages they complete (empty when nothing).
  std::vector<BYTE> Receive(std::span<const BYTE> bytes);

  void ResetBank();  // the factory voices again
  std::vector<BYTE> VoiceDump(int voice) const;

  static std::vector<BYTE> FactoryVoice(int voice);  // the 128 data bytes
  static BYTE Checksum(std::span<const BYTE> data);

 private:
  std::vector<BYTE> Answer(const std::vector<BYTE>& message);
  std::vector<BYTE> DumpLocked(int voice) const;

  mutable std::mutex m_mutex;
  std::vector<std::vector<BYTE>> m_bank;
  std::vector<BYTE> m_message;  // the System-Exclusive message arriving
  bool m_inSysEx = false;
  bool m_tooLong = false;
};

// The instrument behind the built-in device (one per process, like one box on the desk).
VirtualSynth& TheVirtualSynth();

}  // namespace vmx::midi
