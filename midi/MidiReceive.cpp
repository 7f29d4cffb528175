#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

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
  for (const BYTE b : std::span(static_cast<const BYTE*>(data), n)) {
    if (b == 0xF0) m.m_openMessageBytes = 1;
    else if (b == 0xF7) m.m_openMessageBytes = 0;
    else if (m.m_openMessageBytes > 0) ++m.m_openMessageBytes;
  }
  try {
    m.m_recvFile.Write(data, n);
  } catch (const CFileException& e) {
    m.m_status.Set(midi_msg::kFileAccessError, m.m_status.SetFileErrorText(e, false));
    if (!m.m_receiveReport.writeFailed) m.m_writeFailure = m.m_status;
    m.m_receiveReport.writeFailed = true;
    return false;
  }
  return true;
}

// Counts of the open input since the reception started.
void UpdateCounts(CMidi& m) {
  if (!m.m_hMidiIn) return;
  CMidi::ReceiveReport& r = m.m_receiveReport;
  r.lostBytes = midiInGetLostBytes(m.m_hMidiIn) - m.m_lostAtStart;
  r.overruns = midiInGetOverruns(m.m_hMidiIn) - m.m_overrunsAtStart;
  r.xruns = midiInGetXruns(m.m_hMidiIn) - m.m_xrunsAtStart;
}

// Takes the oldest queued block off the queue for good (no hand-back after a
// failure) and returns its byte count.
DWORD TakeForGood(CMidi& m, const BYTE** data) {
  const WORD k = m.m_inQueue[0];
  MIDIHDR& h = m.m_inHeaders[k];
  m.m_inQueue.RemoveAt(0);
  *data = reinterpret_cast<const BYTE*>(h.lpData);
  return std::min(h.dwBytesRecorded, h.dwBufferLength);
}

void FreeBlock(CMidi& m, WORD k) {
  midiInUnprepareHeader(m.m_hMidiIn, &m.m_inHeaders[k], kHeaderSize);
  m.m_inBuffers[k].Free();
}

}  // namespace

BOOL CMidi::StartReceive(DWORD blockSize, short count) {
  // One reception at a time: a running one gives its blocks back first, so
  // none is lost track of while the driver still holds it.
  if (!m_inQueue.IsEmpty()) ReleaseInput(*this);
  m_nInBuffers = count;
  m_inQueue.RemoveAll();
  m_status.Reset();
  m_receiveReport = {};
  m_writeFailure.Reset();
  m_failureReported = false;
  m_openMessageBytes = 0;
  m_lostAtStart = GetLostBytes();
  m_overrunsAtStart = m_hMidiIn ? midiInGetOverruns(m_hMidiIn) : 0;
  m_xrunsAtStart = m_hMidiIn ? midiInGetXruns(m_hMidiIn) : 0;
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
  UpdateCounts(*this);
  if (m_receiveReport.failure != MMSYSERR_NOERROR) {
    // No block goes back to the driver any more; what it still holds is
    // given back by the reset, and each block with bytes is taken in turn.
    if (!m_inQueue.IsEmpty() && !IsDone(m_inHeaders[m_inQueue[0]])) {
      midiInStop(m_hMidiIn);
      midiInReset(m_hMidiIn);
    }
    while (!m_inQueue.IsEmpty()) {
      const WORD k = m_inQueue[0];
      const BYTE* data = nullptr;
      const DWORD n = TakeForGood(*this, &data);
      if (n > 0) std::memcpy(destination, data, n);
      FreeBlock(*this, k);
      if (n > 0) {
        *byteCount = n;
        return TRUE;
      }
    }
    if (m_failureReported) return FALSE;
    m_failureReported = true;
    SetMidiFailure(*this, m_receiveReport.failure);
    return FALSE;
  }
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
    // The blocks still queued hold what arrived before: they are taken by
    // the next polls, and the last of them tells of the failure.
    m_inQueue.RemoveAt(0);
    FreeBlock(*this, k);
    m_receiveReport.failure = r;
    return TRUE;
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

BOOL CMidi::StartReceiveToFile(const CFile& recording) {
  m_status.Reset();
  if (m_recvFile.IsOpen() || !m_inQueue.IsEmpty()) StopReceiveToFile();
  m_status.Reset();
  const int fd = recording.IsOpen() ? ::fcntl(recording.Handle(), F_DUPFD_CLOEXEC, 0) : -1;
  if (fd < 0) {
    const CFileException e(CFileException::CauseFromErrno(recording.IsOpen() ? errno : EBADF), errno,
                           recording.GetFilePath());
    m_status.Set(midi_msg::kFileOpenError, m_status.SetFileErrorText(e, false));
    return FALSE;
  }
  m_recvFile.Attach(fd, recording.GetFilePath());
  if (!StartReceive(kFileBlockSize, kFileBlockCount)) {
    m_recvFile.Abort();
    return FALSE;
  }
  return TRUE;
}

BOOL CMidi::PollReceiveToFile(DWORD* byteCount) {
  m_status.Reset();
  if (!PollReceive(byteCount, m_transfer)) return TRUE;  // m_status: success, or the failure told once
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
    if (m_receiveReport.failure == MMSYSERR_NOERROR) {
      const MMRESULT r = midiInAddBuffer(m_hMidiIn, &h, kHeaderSize);
      if (r == MMSYSERR_NOERROR) {
        MoveOldestToBack(m_inQueue);
        continue;
      }
      m_receiveReport.failure = r;
    }
    m_inQueue.RemoveAt(0);
    FreeBlock(*this, k);
  }
  // The reset hands back the rest, a message still arriving part-filled:
  // its bytes too are the dump's.
  midiInStop(m_hMidiIn);
  midiInReset(m_hMidiIn);
  for (int i = 0; i < m_inQueue.GetSize(); ++i) {
    const MIDIHDR& h = m_inHeaders[m_inQueue[i]];
    written = WriteBlock(*this, h.lpData, std::min(h.dwBytesRecorded, h.dwBufferLength)) && written;
  }
  UpdateCounts(*this);
  ReleaseInput(*this);
  try {
    m_recvFile.Close();
  } catch (const CFileException& e) {
    m_status.Set(midi_msg::kFileAccessError, m_status.SetFileErrorText(e, false));
    written = false;
  }
  ReceiveReport& report = m_receiveReport;
  report.incompleteBytes = m_openMessageBytes;
  if (!written) return FALSE;  // record 20 is set
  if (report.writeFailed) m_status = m_writeFailure;
  else if (report.failure != MMSYSERR_NOERROR) SetMidiFailure(*this, report.failure);
  else if (report.incompleteBytes) m_status.Set(midi_msg::kIncompleteMessage, midi_msg::WithCount(midi_msg::kIncompleteMessage, report.incompleteBytes));
  else if (report.lostBytes) m_status.Set(midi_msg::kBytesLost, midi_msg::WithCount(midi_msg::kBytesLost, report.lostBytes));
  else if (report.overruns) m_status.Set(midi_msg::kOverruns, midi_msg::WithCount(midi_msg::kOverruns, report.overruns));
  else if (report.xruns) m_status.Set(midi_msg::kXruns, midi_msg::WithCount(midi_msg::kXruns, report.xruns));
  return report.Whole() ? TRUE : FALSE;
}

std::string midi_msg::WithCount(const MessageRecord& row, unsigned long n) {
  std::string text = row.textJp;
  const std::size_t at = text.find("{}");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(n));
  return text;
}

DWORD CMidi::GetOutXruns() const { return m_hMidiOut ? midiOutGetXruns(m_hMidiOut) : 0; }

DWORD CMidi::GetLostBytes() const { return m_hMidiIn ? midiInGetLostBytes(m_hMidiIn) : 0; }
