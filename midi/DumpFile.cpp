#include "midi/DumpFile.h"

#include <algorithm>
#include <cstring>

#include "midi/Midi.h"
#include "midi/MidiCatalogue.h"

namespace vmx::dump {

namespace {

constexpr BYTE kSox = 0xF0;
constexpr BYTE kEox = 0xF7;

class Sender {
 public:
  Sender(CMidi& midi, const Hooks& hooks) : m_midi(midi), m_hooks(hooks) {}

  Result Run(const BYTE* data, std::size_t n) {
    for (std::size_t chunk = 0; chunk < n; chunk += kChunkBytes) {
      const std::size_t end = std::min(n, chunk + kChunkBytes);
      std::size_t i = chunk;
      while (i < end) {
        if (!m_inMessage) {
          // Between messages: everything up to the next F0 stays behind.
          const auto* next = static_cast<const BYTE*>(std::memchr(data + i, kSox, end - i));
          if (!next) break;
          i = static_cast<std::size_t>(next - data);
        }
        // The run of message bytes from here; a stop asked for ends it at
        // the F7 of the message under way.
        std::size_t j = i;
        bool in = m_inMessage;
        while (j < end) {
          const BYTE b = data[j];
          if (!in && b != kSox) break;
          ++j;
          if (b == kSox) in = true;
          else if (b == kEox) {
            in = false;
            if (m_stopping) break;
          }
        }
        if (!Piece(data + i, j - i)) {
          // A stop that came with the last message costs nothing: all went.
          if (m_result == Result::Stopped && !m_cut && !std::memchr(data + j, kSox, n - j)) return Result::Sent;
          return m_result;
        }
        i = j;
      }
      if (m_hooks.progress) m_hooks.progress(end);
    }
    return Result::Sent;
  }

  std::uint64_t sent = 0;

 private:
  static UINT End(const BYTE* p, std::size_t n) {
    const auto* f7 = static_cast<const BYTE*>(std::memchr(p, kEox, n));
    return f7 ? static_cast<UINT>(f7 - p + 1) : 0;
  }

  bool Piece(const BYTE* p, std::size_t n) {
    if (!m_hooks.afterMessage) return Block(p, n);
    while (n > 0) {
      const UINT e = End(p, n);
      const std::size_t len = e ? e : n;
      if (!Block(p, len)) return false;
      if (e) m_hooks.afterMessage();
      p += len;
      n -= len;
    }
    return true;
  }

  bool Block(const BYTE* p, std::size_t n) {
    if (!m_midi.SendExclusive(p, static_cast<short>(n))) {
      m_result = Result::Failed;
      return false;
    }
    sent += n;
    m_inMessage = p[n - 1] != kEox;
    const int stops = m_hooks.stops ? m_hooks.stops() : 0;
    if (stops >= 2 && m_inMessage) {
      // Ends the message the instrument is inside of; its data is incomplete
      // and the instrument drops it, but it is not left waiting for the rest.
      static const BYTE eox = kEox;
      if (m_midi.SendExclusive(&eox, 1)) ++sent;
      m_inMessage = false;
      m_cut = true;
    }
    if (stops >= 2 || (stops == 1 && !m_inMessage)) {
      m_result = Result::Stopped;
      return false;
    }
    m_stopping = stops == 1;
    return true;
  }

  CMidi& m_midi;
  const Hooks& m_hooks;
  bool m_inMessage = false;
  bool m_stopping = false;
  bool m_cut = false;  // a message was ended early with an F7
  Result m_result = Result::Sent;
};

}  // namespace

Result Send(CMidi& midi, const std::vector<BYTE>& bytes, const Hooks& hooks, std::uint64_t* sent) {
  midi.m_status.Reset();
  Sender sender(midi, hooks);
  const Result r = sender.Run(bytes.data(), bytes.size());
  if (sent) *sent = sender.sent;
  return r;
}

Result Send(CMidi& midi, const std::string& path, const Hooks& hooks) {
  Loaded file;
  if (Load(path, file, midi.m_status) != LoadResult::Loaded) return Result::Failed;
  const Result r = Send(midi, file.bytes, hooks);
  if (r == Result::Sent && file.ChangedSince()) {
    midi.m_status.Set(midi_msg::kFileChangedDuringSend);
    return Result::Failed;
  }
  return r;
}

}  // namespace vmx::dump
