/*
 * Checks a dump file and sends it through a CMidi in chunks. Send reads a chunk, cuts it into
 * pieces that leave out bytes between messages, and hands each to SendPiece, which spaces messages
 * by the interval. The hooks are asked for a stop between pieces, and file errors end up in the
 * CMidi's own status record.
 */
#include "cli/DumpSender.h"

#include "framework/core/File.h"
#include "midi/Midi.h"
#include "midi/MidiCatalogue.h"

namespace vmx::cli {

namespace {

constexpr UINT kChunk = 256;
constexpr BYTE kSoX = 0xF0;
constexpr UINT kOpenFlags = CFile::modeRead | CFile::typeBinary | CFile::shareCompat;

}  // namespace

// Only the first byte is examined, not the messages. size is written only on success.
bool CheckDumpFile(const std::string& path, StatusRecord& status, std::uint64_t& size) {
  status.Reset();
  CFile file;
  CFileException error;
  if (!file.Open(path, kOpenFlags, &error)) {
    status.Set(midi_msg::kFileOpenError, status.SetFileErrorText(error, false));
    return false;
  }
  try {
    BYTE first = 0;
    if (file.Read(&first, 1) == 0) {
      status.Set(midi_msg::kFileEmpty);
      return false;
    }
    if (first != kSoX) {
      status.Set(midi_msg::kFileNotF0);
      return false;
    }
    size = static_cast<std::uint64_t>(file.GetLength());
  } catch (const CFileException& e) {
    status.Set(midi_msg::kFileAccessError, status.SetFileErrorText(e, false));
    return false;
  }
  return true;
}

DumpSender::DumpSender(CMidi& midi, unsigned intervalMs, Hooks hooks)
    : midi_(midi), intervalMs_(intervalMs), hooks_(std::move(hooks)) {}

// False means a failed send only; after a stop it returns true, and Send asks the hook again to
// report Stopped.
bool DumpSender::SendPiece(const BYTE* p, int n) {
  if (intervalMs_ == 0) return midi_.SendExclusive(p, static_cast<short>(n));
  // One block per message end, the wait after each F7.
  while (n > 0) {
    int len = midi_.FindExclusiveEnd(p, static_cast<short>(n));
    const bool ended = len != 0;
    if (!ended) len = n;
    if (!midi_.SendExclusive(p, static_cast<short>(len))) return false;
    p += len;
    n -= len;
    // The wait also follows the last message of a piece, so the spacing holds into the next piece
    // or chunk.
    if (ended && !hooks_.stop()) hooks_.wait(intervalMs_);
    if (n > 0 && hooks_.stop()) return true;
  }
  return true;
}

DumpSender::Result DumpSender::Send(const std::string& path) {
  StatusRecord& status = midi_.m_status;
  status.Reset();
  CFile file;
  CFileException error;
  if (!file.Open(path, kOpenFlags, &error)) {
    status.Set(midi_msg::kFileOpenError, status.SetFileErrorText(error, false));
    return Result::Failed;
  }
  try {
    BYTE buffer[kChunk];
    UINT n = file.Read(buffer, kChunk);
    if (n == 0) {
      status.Set(midi_msg::kFileEmpty);
      return Result::Failed;
    }
    if (buffer[0] != kSoX) {
      status.Set(midi_msg::kFileNotF0);
      return Result::Failed;
    }
    std::uint64_t done = 0;
    while (n > 0) {
      // Each chunk as SendFile cuts it: after its first F7, bytes up to the
      // next F0 are not sent; what follows that F0 is a chunk of its own.
      UINT start = 0;
      while (start < n) {
        const UINT rest = n - start;
        const UINT end = static_cast<UINT>(midi_.FindExclusiveEnd(buffer + start, static_cast<short>(rest)));
        UINT send = rest;
        UINT next = n;
        // With F7 as the tenth byte, then 00 00 F0, end is 10: ten bytes are sent and next moves
        // to 12, the F0. If F0 follows the F7 directly, the whole rest goes out as one piece.
        if (end != 0 && end < rest && buffer[start + end] != kSoX) {
          send = end;
          next = start + end;
          while (next < n && buffer[next] != kSoX) ++next;
        }
        if (!SendPiece(buffer + start, static_cast<int>(send))) return Result::Failed;
        if (hooks_.stop()) return Result::Stopped;
        start = next;
      }
      done += n;
      hooks_.progress(done);
      n = file.Read(buffer, kChunk);
      // A stop noticed here counts only if bytes remain; at the end of the file everything has
      // gone out and the result is Sent.
      if (n > 0 && hooks_.stop()) return Result::Stopped;
    }
  } catch (const CFileException& e) {
    status.Set(midi_msg::kFileAccessError, status.SetFileErrorText(e, false));
    return Result::Failed;
  }
  status.Reset();
  return Result::Sent;
}

}  // namespace vmx::cli
