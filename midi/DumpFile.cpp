#include "midi/DumpFile.h"

#include <cstring>

#include "framework/core/File.h"
#include "midi/Midi.h"
#include "midi/MidiCatalogue.h"

namespace vmx::dump {

namespace {

constexpr BYTE kSox = 0xF0;
constexpr UINT kOpenFlags = CFile::modeRead | CFile::typeBinary | CFile::shareCompat;

// Opens the file and reads its first chunk; 0 with the row in status when a
// check fails. A read error throws.
UINT OpenAndReadFirst(CFile& file, const std::string& path, BYTE* chunk, StatusRecord& status) {
  CFileException error;
  if (!file.Open(path, kOpenFlags, &error)) {
    status.Set(midi_msg::kFileOpenError, status.SetFileErrorText(error, false));
    return 0;
  }
  const UINT n = file.Read(chunk, kChunkBytes);
  if (n == 0) {
    status.Set(midi_msg::kFileEmpty);
  } else if (chunk[0] != kSox) {
    status.Set(midi_msg::kFileNotF0);
    return 0;
  }
  return n;
}

class Sender {
 public:
  Sender(CMidi& midi, const Hooks& hooks) : midi_(midi), hooks_(hooks) {}

  // One chunk, cut as the header says; false when a block failed or a stop came.
  bool Chunk(const BYTE* p, UINT n) {
    for (;;) {
      const UINT e = End(p, n);
      if (e == 0 || e == n || p[e] == kSox) return Piece(p, n);
      if (!Piece(p, e)) return false;
      const auto* next = static_cast<const BYTE*>(std::memchr(p + e, kSox, n - e));
      if (!next) return true;
      n -= static_cast<UINT>(next - p);
      p = next;
    }
  }
  bool stopped = false;

 private:
  static UINT End(const BYTE* p, UINT n) { return static_cast<UINT>(CMidi::FindExclusiveEnd(p, static_cast<short>(n))); }

  bool Piece(const BYTE* p, UINT n) {
    if (!hooks_.afterMessage) return Block(p, n);
    while (n > 0) {
      const UINT e = End(p, n);
      const UINT len = e ? e : n;
      if (!Block(p, len)) return false;
      if (e) hooks_.afterMessage();
      p += len;
      n -= len;
    }
    return true;
  }
  bool Block(const BYTE* p, UINT n) {
    if (!midi_.SendExclusive(p, static_cast<short>(n))) return false;
    stopped = hooks_.stop && hooks_.stop();
    return !stopped;
  }

  CMidi& midi_;
  const Hooks& hooks_;
};

}  // namespace

bool CheckFile(const std::string& path, StatusRecord& status, std::uint64_t& size) {
  status.Reset();
  CFile file;
  BYTE chunk[kChunkBytes];
  try {
    if (OpenAndReadFirst(file, path, chunk, status) == 0) return false;
    size = static_cast<std::uint64_t>(file.GetLength());
  } catch (const CFileException& e) {
    status.Set(midi_msg::kFileAccessError, status.SetFileErrorText(e, false));
    return false;
  }
  return true;
}

Result Send(CMidi& midi, const std::string& path, const Hooks& hooks) {
  midi.m_status.Reset();
  CFile file;
  BYTE chunk[kChunkBytes];
  UINT n = OpenAndReadFirst(file, path, chunk, midi.m_status);
  if (n == 0) return Result::Failed;
  Sender sender(midi, hooks);
  std::uint64_t done = 0;
  do {
    if (!sender.Chunk(chunk, n)) return sender.stopped ? Result::Stopped : Result::Failed;
    done += n;
    if (hooks.progress) hooks.progress(done);
    n = file.Read(chunk, kChunkBytes);
  } while (n != 0);
  file.Close();
  return Result::Sent;
}

}  // namespace vmx::dump
