#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "midi/Midi.h"
#include "midi/MidiCatalogue.h"

namespace {

constexpr UINT kHeaderSize = sizeof(MIDIHDR);
constexpr DWORD kFileBlockSize = 1024;
constexpr short kFileBlockCount = 40;
// What one batch of blocks holds at most: a few hundred 6-byte messages a
// poll would otherwise cost a system call each.
constexpr std::size_t kBatchBytes = 64 << 10;
// A probe done at once is repeated; a port that never stops delivering must
// not hang the program, so after this many the reception starts anyway.
constexpr int kMaxProbes = 64;

bool IsDone(const MIDIHDR& h) { return (h.dwFlags.load(std::memory_order_acquire) & MHDR_DONE) != 0; }

// A block handed back goes to the end of the queue; done in place, so it
// cannot fail for want of memory while the driver holds the block.
void MoveOldestToBack(CWordArray& q) {
  WORD* const front = &q[0];
  const WORD first = front[0];
  std::memmove(front, front + 1, (static_cast<std::size_t>(q.GetSize()) - 1) * sizeof(WORD));
  front[q.GetSize() - 1] = first;
}

}  // namespace

// Stops input and gives back every queued block, plus `extra` (an index
// taken off the queue, or -1). The driver hands all of them back on reset.
void CMidi::ReleaseInput(int extra) {
  midiInStop(m_hMidiIn);
  midiInReset(m_hMidiIn);
  for (int i = 0; i < m_inQueue.GetSize(); ++i) FreeBlock(m_inQueue[i]);
  if (extra >= 0) FreeBlock(static_cast<WORD>(extra));
  m_inQueue.RemoveAll();
}

void CMidi::FreeBlock(WORD k) {
  midiInUnprepareHeader(m_hMidiIn, &m_inHeaders[k], kHeaderSize);
  m_inBuffers[k].Free();
}

void CMidi::ClearBatch() {
  m_recvBatch.bytes.clear();
  m_recvBatch.sizes.clear();
  m_recvBatch.next = m_recvBatch.handed = m_recvBatch.written = 0;
}

// The open message after n more bytes of the recording: only its last F0
// or F7 matters, so the block is read from its end.
void CMidi::NoteOpenMessage(const BYTE* data, DWORD n) {
  DWORD i = n;
  while (i > 0) {
    // Data bytes are passed over eight at a time: the pieces of a long
    // message hold nothing else.
    std::uint64_t word;
    if (i >= 8 && (std::memcpy(&word, data + i - 8, 8), (word & 0x8080808080808080ull) == 0)) {
      i -= 8;
      continue;
    }
    const BYTE b = data[--i];
    if (b == 0xF7) {
      m_openMessageBytes = 0;
      return;
    }
    if (b == 0xF0) {
      m_openMessageBytes = n - i;
      return;
    }
  }
  if (m_openMessageBytes > 0) m_openMessageBytes += n;
}

// One block's bytes into the batch.
void CMidi::AddBlock(const void* data, DWORD n) {
  if (n == 0) return;
  const std::span bytes(static_cast<const BYTE*>(data), n);
  NoteOpenMessage(bytes.data(), n);
  m_recvBatch.bytes.insert(m_recvBatch.bytes.end(), bytes.begin(), bytes.end());
  m_recvBatch.sizes.push_back(n);
}

// Record 20 in m_status; the reception's first is kept in the report.
void CMidi::NoteWriteFailure(const CFileException& e) {
  m_status.Set(midi_msg::kFileAccessError, m_status.SetFileErrorText(e, false));
  ReceiveReport& r = m_receiveReport;
  if (!r.writeFailed) {
    r.writeFailure = m_status;
    r.writeCause = e.m_cause;
  }
  r.writeFailed = true;
}

// The batch to the receive file in one write. On a failure (record 20) the
// file's position says how much of it got there: the blocks wholly inside
// that are written, the others are not.
bool CMidi::WriteBatch() {
  ReceiveBatch& b = m_recvBatch;
  b.written = b.bytes.size();
  if (b.bytes.empty() || !m_recvFile.IsOpen()) return true;
  b.written = 0;
  std::int64_t start = -1;
  try {
    start = m_recvFile.GetPosition();
    m_recvFile.Write(b.bytes.data(), static_cast<UINT>(b.bytes.size()));
    b.written = b.bytes.size();
    return true;
  } catch (const CFileException& e) {
    NoteWriteFailure(e);
    b.failure = m_status;
  }
  try {
    if (start >= 0) b.written = static_cast<std::size_t>(std::clamp<std::int64_t>(m_recvFile.GetPosition() - start, 0, static_cast<std::int64_t>(b.bytes.size())));
  } catch (const CFileException&) {
  }
  return false;
}

// The batch's next block for a poll: FALSE with record 20 when it did not
// reach the file.
BOOL CMidi::HandNextBlock(DWORD* byteCount) {
  ReceiveBatch& b = m_recvBatch;
  const DWORD n = b.sizes[b.next++];
  b.handed += n;
  *byteCount = n;
  if (b.handed <= b.written) return TRUE;
  m_status = b.failure;
  return FALSE;
}

// Counts of the open input since the reception started.
void CMidi::UpdateCounts() {
  if (!m_hMidiIn) return;
  ReceiveReport& r = m_receiveReport;
  r.lostBytes = midiInGetLostBytes(m_hMidiIn) - m_lostAtStart;
  r.overruns = midiInGetOverruns(m_hMidiIn) - m_overrunsAtStart;
  const MidiPartials p = midiInGetPartials(m_hMidiIn);
  r.partials = static_cast<DWORD>(p.count - m_partialsAtStart.count);
  r.partialBytes = static_cast<DWORD>(p.bytes - m_partialsAtStart.bytes);
  // One caught while the probe ran came before the recording's first byte.
  r.partialAt = r.partials && p.firstAt != MidiPartials::kNoPartial ? p.firstAt : 0;
  r.xruns = midiInGetXruns(m_hMidiIn) - m_xrunsAtStart;
}

// Takes the oldest queued block off the queue for good (no hand-back after a
// failure) and returns its byte count.
DWORD CMidi::TakeForGood(const BYTE** data) {
  const WORD k = m_inQueue[0];
  MIDIHDR& h = m_inHeaders[k];
  m_inQueue.RemoveAt(0);
  *data = reinterpret_cast<const BYTE*>(h.lpData);
  return std::min(h.dwBytesRecorded, h.dwBufferLength);
}

BOOL CMidi::StartReceive(DWORD blockSize, short count) {
  // One reception at a time: a running one gives its blocks back first, so
  // none is lost track of while the driver still holds it.
  if (!m_inQueue.IsEmpty()) ReleaseInput();
  m_nInBuffers = count;
  m_inQueue.RemoveAll();
  m_status.Reset();
  m_receiveReport = {};
  m_failureReported = false;
  m_openMessageBytes = 0;
  m_lostAtStart = GetLostBytes();
  m_overrunsAtStart = m_hMidiIn ? midiInGetOverruns(m_hMidiIn) : 0;
  m_partialsAtStart = m_hMidiIn ? midiInGetPartials(m_hMidiIn) : MidiPartials{};
  m_xrunsAtStart = m_hMidiIn ? midiInGetXruns(m_hMidiIn) : 0;
  if (m_hMidiIn == 0) {
    m_status.Set(midi_msg::kReceiveNotOpen);
    return FALSE;
  }
  if (count < 1 || count > kInBufferCount || blockSize == 0) {
    SetMidiFailure(MMSYSERR_INVALPARAM);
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
      SetMidiFailure(r);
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
      SetMidiFailure(r);
      return FALSE;
    }
    if (!done || probes == kMaxProbes) break;
  }

  for (short i = 0; i < count; ++i) {
    MIDIHDR& h = m_inHeaders[i];
    if (!m_inBuffers[i].Allocate(&h, blockSize, nullptr)) {
      ReleaseInput();
      m_status.Set(midi_msg::kNoMemory);
      return FALSE;
    }
    MMRESULT r = midiInPrepareHeader(m_hMidiIn, &h, kHeaderSize);
    if (r != MMSYSERR_NOERROR) {
      m_inBuffers[i].Free();
      ReleaseInput();
      SetMidiFailure(r);
      return FALSE;
    }
    r = midiInAddBuffer(m_hMidiIn, &h, kHeaderSize);
    if (r == MMSYSERR_NOERROR) {
      try {
        m_inQueue.Add(static_cast<WORD>(i));
      } catch (const CMemoryException&) {
        ReleaseInput(i);
        m_status.Set(midi_msg::kNoMemory);
        return FALSE;
      }
    } else {
      midiInUnprepareHeader(m_hMidiIn, &h, kHeaderSize);
      m_inBuffers[i].Free();
      ReleaseInput();
      SetMidiFailure(r);
      return FALSE;
    }
  }
  if (const MMRESULT r = midiInStart(m_hMidiIn)) {
    ReleaseInput();
    SetMidiFailure(r);
    return FALSE;
  }
  return TRUE;
}

BOOL CMidi::PollReceive(DWORD* byteCount, BYTE* destination) {
  m_status.Reset();
  UpdateCounts();
  return TakeBlock(byteCount, destination, nullptr);
}

BOOL CMidi::TakeBlock(DWORD* byteCount, BYTE* destination, std::vector<BYTE>* append) {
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
      const DWORD n = TakeForGood(&data);
      if (n > 0 && append) append->insert(append->end(), data, data + n);
      else if (n > 0) std::memcpy(destination, data, n);
      FreeBlock(k);
      if (n > 0) {
        *byteCount = n;
        return TRUE;
      }
    }
    if (m_failureReported) return FALSE;
    m_failureReported = true;
    SetMidiFailure(m_receiveReport.failure);
    return FALSE;
  }
  if (m_inQueue.IsEmpty()) return FALSE;
  const WORD k = m_inQueue[0];
  MIDIHDR& h = m_inHeaders[k];
  // dwBytesRecorded is the driver's until MHDR_DONE is seen.
  if (!IsDone(h)) return FALSE;
  const DWORD n = std::min(h.dwBytesRecorded, h.dwBufferLength);
  const BYTE* data = reinterpret_cast<const BYTE*>(h.lpData);
  if (append) append->insert(append->end(), data, data + n);
  else std::memcpy(destination, data, n);
  *byteCount = n;
  // The header stays prepared between uses.
  const MMRESULT r = midiInAddBuffer(m_hMidiIn, &h, kHeaderSize);
  if (r != MMSYSERR_NOERROR) {
    // The blocks still queued hold what arrived before: they are taken by
    // the next polls, and the last of them tells of the failure.
    m_inQueue.RemoveAt(0);
    FreeBlock(k);
    m_receiveReport.failure = r;
    return TRUE;
  }
  MoveOldestToBack(m_inQueue);
  return TRUE;
}

// The completed blocks, in queue order, into the batch until it holds at
// least most bytes; when every queued block is done, what waits in the
// driver beyond them is taken too, cut as those blocks would have been. Only
// then do the blocks go back, in order: a hand-back a message, with the
// driver filling each block from what it holds, costs more than the bytes.
// Once a hand-back is refused, the blocks taken are freed instead (their
// bytes stay in the batch). False when no block was done.
bool CMidi::GatherBlocks(std::size_t most) {
  ReceiveBatch& b = m_recvBatch;
  const std::size_t at = b.bytes.size();
  const int queued = m_inQueue.GetSize();
  int held = 0;
  while (held < queued && b.bytes.size() < most) {
    const MIDIHDR& h = m_inHeaders[m_inQueue[held]];
    if (!IsDone(h)) break;
    const DWORD n = std::min(h.dwBytesRecorded, h.dwBufferLength);
    if (n > 0) {
      b.bytes.insert(b.bytes.end(), h.lpData, h.lpData + n);
      b.sizes.push_back(n);
    }
    ++held;
  }
  if (held == 0) return false;
  // With every block held, the driver has none to fill: what it holds comes next.
  if (held == queued && b.bytes.size() < most && m_receiveReport.failure == MMSYSERR_NOERROR)
    midiInTakeWaiting(m_hMidiIn, b.bytes, b.sizes, most - b.bytes.size(), m_inHeaders[m_inQueue[0]].dwBufferLength);
  NoteOpenMessage(b.bytes.data() + at, static_cast<DWORD>(b.bytes.size() - at));
  // The blocks taken go behind those the driver still holds, in their order.
  WORD* const q = &m_inQueue[0];
  std::rotate(q, q + held, q + queued);
  for (int i = queued - held; i < m_inQueue.GetSize();) {
    const WORD k = m_inQueue[i];
    if (m_receiveReport.failure == MMSYSERR_NOERROR) {
      const MMRESULT r = midiInAddBuffer(m_hMidiIn, &m_inHeaders[k], kHeaderSize);
      if (r == MMSYSERR_NOERROR) {
        ++i;
        continue;
      }
      m_receiveReport.failure = r;
    }
    m_inQueue.RemoveAt(i);
    FreeBlock(k);
  }
  return true;
}

BOOL CMidi::StopReceive() {
  m_status.Reset();
  ReleaseInput();
  return TRUE;
}

// A reception still running is stopped first; the batch starts empty.
void CMidi::ResetReception() {
  m_status.Reset();
  if (m_recvFile.IsOpen() || !m_inQueue.IsEmpty()) StopReceiveToFile();
  m_status.Reset();
  ClearBatch();
  m_recvBatch.reportWaits = false;
}

BOOL CMidi::StartIntoOpenFile() {
  if (StartReceive(kFileBlockSize, kFileBlockCount)) return TRUE;
  m_recvFile.Abort();  // empty; the reason from StartReceive stays
  return FALSE;
}

BOOL CMidi::StartReceiveToFile(const std::string& path) {
  ResetReception();
  // Never through a symbolic link planted under the temporary name.
  if (!m_recvFile.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary | CFile::osNoFollow,
                       &m_recvFileError)) {
    m_status.Set(midi_msg::kFileOpenError, m_status.SetFileErrorText(m_recvFileError, false));
    return FALSE;
  }
  return StartIntoOpenFile();
}

BOOL CMidi::StartReceiveToFile(const CFile& recording) {
  ResetReception();
  const int fd = recording.IsOpen() ? ::fcntl(recording.Handle(), F_DUPFD_CLOEXEC, 0) : -1;
  if (fd < 0) {
    const CFileException e(CFileException::CauseFromErrno(recording.IsOpen() ? errno : EBADF), errno,
                           recording.GetFilePath());
    m_status.Set(midi_msg::kFileOpenError, m_status.SetFileErrorText(e, false));
    return FALSE;
  }
  m_recvFile.Attach(fd, recording.GetFilePath());
  return StartIntoOpenFile();
}

BOOL CMidi::PollReceiveToFile(DWORD* byteCount) {
  m_status.Reset();
  ReceiveBatch& b = m_recvBatch;
  if (b.next < b.sizes.size()) return HandNextBlock(byteCount);
  if (!b.reportWaits) {
    // Every block completed by now, up to the batch's size, straight from
    // the driver's blocks into the batch; the counts once for all of them,
    // as they are after the last.
    ClearBatch();
    if (m_receiveReport.failure == MMSYSERR_NOERROR) GatherBlocks(kBatchBytes);
    // After a refused hand-back each block left is taken for good.
    while (m_receiveReport.failure != MMSYSERR_NOERROR && b.bytes.size() < kBatchBytes) {
      DWORD n = 0;
      const std::size_t at = b.bytes.size();
      if (!TakeBlock(&n, nullptr, &b.bytes)) {
        // Nothing more, or the port's failure told once: that comes after the blocks.
        b.reportWaits = !m_status.IsSuccess();
        b.report = m_status;
        break;
      }
      if (n == 0) continue;
      NoteOpenMessage(b.bytes.data() + at, n);
      b.sizes.push_back(n);
    }
    UpdateCounts();
    WriteBatch();
    m_status.Reset();  // each block the write missed says so
    if (!b.sizes.empty()) return HandNextBlock(byteCount);
  }
  if (b.reportWaits) {
    b.reportWaits = false;
    m_status = b.report;
  }
  return TRUE;
}

DWORD CMidi::TakeWrittenBlocks() {
  ReceiveBatch& b = m_recvBatch;
  if (b.written == b.bytes.size()) {  // the usual case: all of it
    const auto taken = static_cast<DWORD>(b.written - b.handed);
    b.handed = b.written;
    b.next = b.sizes.size();
    return taken;
  }
  DWORD taken = 0;
  while (b.next < b.sizes.size() && b.handed + b.sizes[b.next] <= b.written) {
    b.handed += b.sizes[b.next];
    taken += b.sizes[b.next++];
  }
  return taken;
}

BOOL CMidi::StopReceiveToFile() {
  m_status.Reset();
  bool written = true;
  // A batch's blocks not yet polled are in the file already; blocks
  // completed and not yet polled go to the file in queue order. Each
  // is handed back so the driver can fill it from what it holds staged;
  // that ends when the oldest block is no longer done at once.
  ClearBatch();
  while (GatherBlocks(m_recvBatch.bytes.size() + kBatchBytes)) {
    if (m_recvBatch.bytes.size() < kBatchBytes) continue;
    written = WriteBatch() && written;
    ClearBatch();
  }
  // The reset hands back the rest, a message still arriving part-filled:
  // its bytes too are the dump's.
  midiInStop(m_hMidiIn);
  midiInReset(m_hMidiIn);
  for (int i = 0; i < m_inQueue.GetSize(); ++i) {
    const MIDIHDR& h = m_inHeaders[m_inQueue[i]];
    AddBlock(h.lpData, std::min(h.dwBytesRecorded, h.dwBufferLength));
  }
  written = WriteBatch() && written;
  ClearBatch();
  m_recvBatch.reportWaits = false;
  UpdateCounts();
  ReleaseInput();
  try {
    m_recvFile.Close();
  } catch (const CFileException& e) {
    NoteWriteFailure(e);  // what the file holds is not known to be on the disk
    written = false;
  }
  m_receiveReport.incompleteBytes = m_openMessageBytes;
  if (written) SetStopStatus();  // else record 20 is set
  return m_status.IsSuccess() ? TRUE : FALSE;
}

// The first fault the reception met, as the stop's status.
void CMidi::SetStopStatus() {
  const ReceiveReport& report = m_receiveReport;
  if (report.writeFailed) m_status = report.writeFailure;
  else if (report.failure != MMSYSERR_NOERROR) SetMidiFailure(report.failure);
  else if (report.incompleteBytes) m_status.Set(midi_msg::kIncompleteMessage, midi_msg::WithCount(midi_msg::kIncompleteMessage, report.incompleteBytes));
  else if (report.lostBytes) m_status.Set(midi_msg::kBytesLost, midi_msg::WithCount(midi_msg::kBytesLost, report.lostBytes));
  else if (report.overruns) m_status.Set(midi_msg::kOverruns, midi_msg::WithCount(midi_msg::kOverruns, report.overruns));
  else if (report.xruns) m_status.Set(midi_msg::kXruns, midi_msg::WithCount(midi_msg::kXruns, report.xruns));
}

TwinText midi_msg::WithCount(const MessageRecord& row, unsigned long n) { return Filled(row, {std::to_string(n)}); }

DWORD CMidi::GetOutXruns() const { return m_hMidiOut ? midiOutGetXruns(m_hMidiOut) : 0; }

DWORD CMidi::GetLostBytes() const { return m_hMidiIn ? midiInGetLostBytes(m_hMidiIn) : 0; }
