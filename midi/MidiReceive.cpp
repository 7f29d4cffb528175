#include <algorithm>
#include <cstring>

#include "midi/Midi.h"
#include "midi/MidiCatalogue.h"

namespace {

constexpr UINT kHeaderSize = sizeof(MIDIHDR);
constexpr DWORD kFileBlockSize = 1024;
constexpr short kFileBlockCount = 40;
// A probe done at once is repeated; a port that never stops delivering must
// not hang the program, so after this many the reception starts anyway.
constexpr int kMaxProbes = 64;

bool IsDone(const MIDIHDR& h) { return (h.dwFlags.load(std::memory_order_acquire) & MHDR_DONE) != 0; }

// Stops input and gives back every queued block, plus `extra` (an index
// taken off the queue, or -1). The driver hands all of them back on reset.
void ReleaseInput(CMidi& m, int extra = -1) {
  midiInStop(m.m_hMidiIn);
  midiInReset(m.m_hMidiIn);
  for (int i = 0; i < m.m_inQueue.GetSize(); ++i) {
    const WORD k = m.m_inQueue[i];
    midiInUnprepareHeader(m.m_hMidiIn, &m.m_inHeaders[k], kHeaderSize);
    m.m_inBuffers[k].Free();
  }
  if (extra >= 0) {
    midiInUnprepareHeader(m.m_hMidiIn, &m.m_inHeaders[extra], kHeaderSize);
    m.m_inBuffers[extra].Free();
  }
  m.m_inQueue.RemoveAll();
}

// A block handed back goes to the end of the queue; done in place, so it
// cannot fail for want of memory while the driver holds the block.
void MoveOldestToBack(CWordArray& q) {
  const WORD first = q[0];
  for (int i = 1; i < q.GetSize(); ++i) q[i - 1] = q[i];
  q[q.GetSize() - 1] = first;
}

void SetMidiFailure(CMidi& m, MMRESULT r) {
  m.m_status.Set(midi_msg::kMciError, CMidi::SetMidiErrorText(m.m_status, static_cast<WORD>(r)));
}

// Bytes of one block to the receive file; a failure is recorded (record 20)
// and the next block is still tried, as a poll would.
bool WriteBlock(CMidi& m, const void* data, DWORD n) {
  if (n == 0 || !m.m_recvFile.IsOpen()) return true;
  try {
    m.m_recvFile.Write(data, n);
  } catch (const CFileException& e) {
    m.m_status.Set(midi_msg::kFileAccessError, m.m_status.SetFileErrorText(e, false));
    return false;
  }
  return true;
}

}  // namespace

BOOL CMidi::StartReceive(DWORD blockSize, short count) {
  // One reception at a time: a running one gives its blocks back first, so
  // none is lost track of while the driver still holds it.
  if (!m_inQueue.IsEmpty()) ReleaseInput(*this);
  m_nInBuffers = count;
  m_inQueue.RemoveAll();
  m_status.Reset();
  if (m_hMidiIn == 0) {
    m_status.Set(midi_msg::kReceiveNotOpen);
    return FALSE;
  }
  if (count < 1 || count > kInBufferCount || blockSize == 0) {
    SetMidiFailure(*this, MMSYSERR_INVALPARAM);
    return FALSE;
  }

  // The probe: what the port held before reception is not part of the dump.
  for (int probes = 1;; ++probes) {
    GlobalBuffer block;
    MIDIHDR header;
    if (!block.Allocate(&header, blockSize, nullptr)) {
      m_status.Set(midi_msg::kNoMemory);
      return FALSE;
    }
    if (const MMRESULT r = midiInPrepareHeader(m_hMidiIn, &header, kHeaderSize)) {
      SetMidiFailure(*this, r);
      block.Free();
      return FALSE;
    }
    MMRESULT r = midiInAddBuffer(m_hMidiIn, &header, kHeaderSize);
    if (r == MMSYSERR_NOERROR) r = midiInStart(m_hMidiIn);
    const bool done = r == MMSYSERR_NOERROR && IsDone(header);
    midiInStop(m_hMidiIn);
    midiInReset(m_hMidiIn);
    midiInUnprepareHeader(m_hMidiIn, &header, kHeaderSize);
    block.Free();
    if (r != MMSYSERR_NOERROR) {
      SetMidiFailure(*this, r);
      return FALSE;
    }
    if (!done || probes == kMaxProbes) break;
  }

  for (short i = 0; i < count; ++i) {
    MIDIHDR& h = m_inHeaders[i];
    if (!m_inBuffers[i].Allocate(&h, blockSize, nullptr)) {
      ReleaseInput(*this);
      m_status.Set(midi_msg::kNoMemory);
      return FALSE;
    }
    MMRESULT r = midiInPrepareHeader(m_hMidiIn, &h, kHeaderSize);
    if (r != MMSYSERR_NOERROR) {
      m_inBuffers[i].Free();
      ReleaseInput(*this);
      SetMidiFailure(*this, r);
      return FALSE;
    }
    r = midiInAddBuffer(m_hMidiIn, &h, kHeaderSize);
    if (r == MMSYSERR_NOERROR) {
      try {
        m_inQueue.Add(static_cast<WORD>(i));
      } catch (const CMemoryException&) {
        ReleaseInput(*this, i);
        m_status.Set(midi_msg::kNoMemory);
        return FALSE;
      }
    } else {
      midiInUnprepareHeader(m_hMidiIn, &h, kHeaderSize);
      m_inBuffers[i].Free();
      ReleaseInput(*this);
      SetMidiFailure(*this, r);
      return FALSE;
    }
  }
  if (const MMRESULT r = midiInStart(m_hMidiIn)) {
    ReleaseInput(*this);
    SetMidiFailure(*this, r);
    return FALSE;
  }
  return TRUE;
}

BOOL CMidi::PollReceive(DWORD* byteCount, BYTE* destination) {
  m_status.Reset();
  if (m_inQueue.IsEmpty()) return FALSE;
  const WORD k = m_inQueue[0];
  MIDIHDR& h = m_inHeaders[k];
  // dwBytesRecorded is the driver's until MHDR_DONE is seen.
  if (!IsDone(h)) return FALSE;
  const DWORD n = std::min(h.dwBytesRecorded, h.dwBufferLength);
  std::memcpy(destination, h.lpData, n);
  *byteCount = n;
  // The header stays prepared between uses.
  const MMRESULT r = midiInAddBuffer(m_hMidiIn, &h, kHeaderSize);
  if (r != MMSYSERR_NOERROR) {
    m_inQueue.RemoveAt(0);
    ReleaseInput(*this, k);
    SetMidiFailure(*this, r);
    return FALSE;
  }
  MoveOldestToBack(m_inQueue);
  return TRUE;
}

BOOL CMidi::StopReceive() {
  m_status.Reset();
  ReleaseInput(*this);
  return TRUE;
}

BOOL CMidi::StartReceiveToFile(const std::string& path) {
  m_status.Reset();
  if (m_recvFile.IsOpen() || !m_inQueue.IsEmpty()) StopReceiveToFile();
  m_status.Reset();
  // Never through a symbolic link planted under the temporary name.
  if (!m_recvFile.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary | CFile::osNoFollow,
                       &m_recvFileError)) {
    m_status.Set(midi_msg::kFileOpenError, m_status.SetFileErrorText(m_recvFileError, false));
    return FALSE;
  }
  if (!StartReceive(kFileBlockSize, kFileBlockCount)) {
    m_recvFile.Abort();  // empty; the reason from StartReceive stays
    return FALSE;
  }
  return TRUE;
}

BOOL CMidi::PollReceiveToFile(DWORD* byteCount) {
  m_status.Reset();
  if (!PollReceive(byteCount, m_transfer)) {
    // A block taken and then refused by the driver still reached us: keep its
    // bytes, and the reason the reception stopped.
    if (!m_status.IsSuccess() && *byteCount != 0) {
      StatusRecord refused = m_status;
      if (!WriteBlock(*this, m_transfer, *byteCount)) return FALSE;
      m_status = refused;
    }
    return TRUE;
  }
  return WriteBlock(*this, m_transfer, *byteCount) ? TRUE : FALSE;
}

BOOL CMidi::StopReceiveToFile() {
  m_status.Reset();
  bool written = true;
  // Blocks completed and not yet polled go to the file in queue order. Each
  // is handed back so the driver can fill it from what it holds staged;
  // that ends when the oldest block is no longer done at once.
  while (!m_inQueue.IsEmpty() && IsDone(m_inHeaders[m_inQueue[0]])) {
    const WORD k = m_inQueue[0];
    MIDIHDR& h = m_inHeaders[k];
    written = WriteBlock(*this, h.lpData, std::min(h.dwBytesRecorded, h.dwBufferLength)) && written;
    if (midiInAddBuffer(m_hMidiIn, &h, kHeaderSize) != MMSYSERR_NOERROR) {
      m_inQueue.RemoveAt(0);
      midiInUnprepareHeader(m_hMidiIn, &h, kHeaderSize);
      m_inBuffers[k].Free();
      continue;
    }
    MoveOldestToBack(m_inQueue);
  }
  // The reset hands back the rest, a message still arriving part-filled:
  // its bytes too are the dump's.
  midiInStop(m_hMidiIn);
  midiInReset(m_hMidiIn);
  for (int i = 0; i < m_inQueue.GetSize(); ++i) {
    const MIDIHDR& h = m_inHeaders[m_inQueue[i]];
    written = WriteBlock(*this, h.lpData, std::min(h.dwBytesRecorded, h.dwBufferLength)) && written;
  }
  ReleaseInput(*this);
  try {
    m_recvFile.Close();
  } catch (const CFileException& e) {
    m_status.Set(midi_msg::kFileAccessError, m_status.SetFileErrorText(e, false));
    written = false;
  }
  return written ? TRUE : FALSE;
}

DWORD CMidi::GetLostBytes() const { return m_hMidiIn ? midiInGetLostBytes(m_hMidiIn) : 0; }
