#include <cstring>

#include "midi/Midi.h"
#include "midi/MidiCatalogue.h"

namespace {

constexpr UINT kSendChunk = 256;
constexpr BYTE kSox = 0xF0;
constexpr BYTE kEox = 0xF7;

// One chunk of a dump file. What follows an F7 up to the next F0 is not
// sent; every message after it in the chunk is. A chunk whose first F7 is
// followed by F0, or ends it, or has none, goes whole.
BOOL SendChunk(CMidi& midi, const BYTE* p, short n) {
  for (;;) {
    const short e = CMidi::FindExclusiveEnd(p, n);
    if (e == 0 || e == n || p[e] == kSox) return midi.SendExclusive(p, n);
    if (!midi.SendExclusive(p, e)) return FALSE;
    const auto* next = static_cast<const BYTE*>(std::memchr(p + e, kSox, static_cast<std::size_t>(n - e)));
    if (!next) return TRUE;
    n = static_cast<short>(n - (next - p));
    p = next;
  }
}

}  // namespace

BOOL CMidi::SendExclusive(const BYTE* data, short count) {
  m_status.Reset();
  if (m_hMidiOut == 0) {
    m_status.Set(midi_msg::kSendNotOpen);
    return FALSE;
  }
  if (count < 1) return TRUE;  // nothing to send
  GlobalBuffer block;
  MIDIHDR header;
  if (!block.Allocate(&header, static_cast<DWORD>(count), data)) {
    m_status.Set(midi_msg::kNoMemory);
    return FALSE;
  }
  if (const MMRESULT r = midiOutPrepareHeader(m_hMidiOut, &header, sizeof(MIDIHDR))) {
    m_status.Set(midi_msg::kMciError, SetMidiErrorText(m_status, static_cast<WORD>(r)));
    block.Free();
    return FALSE;
  }
  if (const MMRESULT r = midiOutLongMsg(m_hMidiOut, &header, sizeof(MIDIHDR))) {
    m_status.Set(midi_msg::kMciError, SetMidiErrorText(m_status, static_cast<WORD>(r)));
    midiOutUnprepareHeader(m_hMidiOut, &header, sizeof(MIDIHDR));
    block.Free();
    return FALSE;
  }
  // Sleeps until the driver is done: a block takes 82 ms at the cable's
  // rate, and no window message is handled meanwhile, as before.
  midiWaitHeaderDone(&header);
  const bool failed = (header.dwFlags.load(std::memory_order_acquire) & MHDR_FAILED) != 0;
  midiOutUnprepareHeader(m_hMidiOut, &header, sizeof(MIDIHDR));
  block.Free();
  // The port went away before the block was out: the instrument has not got it.
  if (failed) {
    m_status.Set(midi_msg::kMciError, SetMidiErrorText(m_status, MIDIERR_DISCONNECTED));
    return FALSE;
  }
  return TRUE;
}

short CMidi::FindExclusiveEnd(const BYTE* chunk, short count) {
  for (short i = 0; i < count; ++i)
    if (chunk[i] == kEox) return static_cast<short>(i + 1);
  return 0;
}

BOOL CMidi::SendFile(const std::string& path) {
  m_status.Reset();
  CFile file;
  CFileException error;
  if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareCompat, &error)) {
    m_status.Set(midi_msg::kFileOpenError, m_status.SetFileErrorText(error, false));
    return FALSE;
  }
  // A read error throws and leaves for the caller; the file closes with `file`.
  BYTE buffer[kSendChunk];
  UINT n = file.Read(buffer, kSendChunk);
  if (n == 0) {
    m_status.Set(midi_msg::kFileEmpty);
    file.Close();
    return FALSE;
  }
  if (buffer[0] != kSox) {
    m_status.Set(midi_msg::kFileNotF0);
    file.Close();
    return FALSE;
  }
  do {
    if (!SendChunk(*this, buffer, static_cast<short>(n))) {
      file.Close();
      return FALSE;
    }
    n = file.Read(buffer, kSendChunk);
  } while (n != 0);
  file.Close();
  return TRUE;
}
