#include "midi/DumpFile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>
#include <utility>

#include "midi/Midi.h"
#include "midi/MidiCatalogue.h"
#include "midi/SendSettings.h"

namespace vmx::dump {

namespace {

constexpr BYTE kSox = 0xF0;
constexpr BYTE kEox = 0xF7;

class Sender {
 public:
  Sender(CMidi& midi, const Hooks& hooks) : m_midi(midi), m_hooks(hooks), m_clock(midi::CurrentClock()) {}

  Result Run(const BYTE* data, std::size_t n, std::span<const Outgoing::Part> parts) {
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const std::size_t begin = parts[k].offset;
      const std::size_t finish = k + 1 < parts.size() ? parts[k + 1].offset : n;
      if (k > 0 && !Gap(parts[k].gapMicros)) return Ended(data, begin, n);
      for (std::size_t chunk = begin; chunk < finish; chunk += kChunkBytes) {
        const std::size_t end = std::min(finish, chunk + kChunkBytes);
        std::size_t i = chunk;
        while (i < end) {
          if (!m_inMessage) {
            // Between messages: everything up to the next F0 stays behind.
            const auto* next = static_cast<const BYTE*>(std::memchr(data + i, kSox, end - i));
            if (!next) break;
            i = static_cast<std::size_t>(next - data);
          }
          const std::size_t j = RunEnd(data, i, end);
          std::size_t done = 0;
          if (!Piece(data + i, j - i, done)) return Ended(data, i + done, n);
          i = j;
        }
        if (m_hooks.progress) m_hooks.progress(end);
      }
    }
    return Result::Sent;
  }

  std::uint64_t sent = 0;

 private:
  static UINT End(const BYTE* p, std::size_t n) {
    const auto* f7 = static_cast<const BYTE*>(std::memchr(p, kEox, n));
    return f7 ? static_cast<UINT>(f7 - p + 1) : 0;
  }

  // Where the run of message bytes from i (a message under way, or an F0)
  // ends within the block: at end, at a byte outside a message, or, when a
  // stop was asked for, just after the F7 of the message under way.
  std::size_t RunEnd(const BYTE* data, std::size_t i, std::size_t end) const {
    bool in = m_inMessage;
    while (i < end) {
      if (!in) {
        if (data[i] != kSox) return i;
        in = true;
        ++i;
        continue;
      }
      // Inside a message only its F7 ends it.
      const auto* f7 = static_cast<const BYTE*>(std::memchr(data + i, kEox, end - i));
      if (!f7) return end;
      i = static_cast<std::size_t>(f7 - data) + 1;
      in = false;
      if (m_stopping) return i;
    }
    return i;
  }

  // A run of message bytes; with a pause, each message on its own with the
  // pause after it. False when the send ends in it, done saying how many of
  // its bytes went by then.
  bool Piece(const BYTE* p, std::size_t n, std::size_t& done) {
    if (!m_hooks.afterMessage) {
      done = n;
      return Block(p, n);
    }
    while (done < n) {
      const UINT e = End(p + done, n - done);
      const std::size_t len = e ? e : n - done;
      const bool going = Block(p + done, len);
      done += len;
      if (!going) return false;
      if (e) {
        m_hooks.afterMessage();
        // A stop asked for during the pause ends the send before the next message.
        if (Stop(Asked())) return false;
      }
    }
    return true;
  }

  // What a send that ended before the bytes from at comes to.
  Result Ended(const BYTE* data, std::size_t at, std::size_t n) const {
    // A stop that came with the last message costs nothing: all went.
    if (m_result == Result::Stopped && !m_cut && !std::memchr(data + at, kSox, n - at)) return Result::Sent;
    return m_result;
  }

  // Waits until the part may start, gapMicros after the last block before it
  // was out; false when a stop came meanwhile (or before). Counted from the
  // end, the gap holds wherever the output puts a message's time: at its
  // first byte (a cable) or at its last (a JACK event, which carries the
  // message whole). A gap is held to the longest pause after a message the
  // settings take: a longer one is a song's silence, not an instrument's
  // need, and would hold the window.
  bool Gap(std::uint64_t gapMicros) {
    const std::uint64_t most = std::uint64_t{send_settings::kMaxIntervalMs} * 1000;
    const midi::Clock::Duration due = m_lastOut + std::chrono::microseconds(std::min(gapMicros, most));
    const midi::Clock::Duration now = m_clock.Now();
    if (due > now && !Asked()) {
      if (m_hooks.wait) m_hooks.wait(due - now);
      else m_clock.SleepUntil(due, {});
    }
    return !Stop(Asked());
  }

  int Asked() const { return m_hooks.stops ? m_hooks.stops() : 0; }

  bool Block(const BYTE* p, std::size_t n) {
    if (!m_midi.SendExclusive(p, static_cast<short>(n))) {
      m_result = Result::Failed;
      return false;
    }
    m_lastOut = m_clock.Now();
    sent += n;
    m_inMessage = p[n - 1] != kEox;
    return !Stop(Asked());
  }

  // Acts on stops asked for after a block or a gap; true when the send ends here.
  bool Stop(int stops) {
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
      return true;
    }
    m_stopping = stops == 1;
    return false;
  }

  CMidi& m_midi;
  const Hooks& m_hooks;
  midi::Clock& m_clock;
  midi::Clock::Duration m_lastOut{0};  // when the last block was out
  bool m_inMessage = false;
  bool m_stopping = false;
  bool m_cut = false;  // a message was ended early with an F7
  Result m_result = Result::Sent;
};

}  // namespace

namespace {

// Bytes in parts; no parts: one, the whole.
Result SendParts(CMidi& midi, std::span<const BYTE> bytes, std::span<const Outgoing::Part> parts, const Hooks& hooks,
                 std::uint64_t* sent) {
  midi.m_status.Reset();
  Sender sender(midi, hooks);
  const Outgoing::Part whole[1] = {};
  const Result r = sender.Run(bytes.data(), bytes.size(), parts.empty() ? std::span<const Outgoing::Part>(whole) : parts);
  if (sent) *sent = sender.sent;
  return r;
}

}  // namespace

Result Send(CMidi& midi, const Outgoing& outgoing, const Hooks& hooks, std::uint64_t* sent) {
  return SendParts(midi, outgoing.bytes, outgoing.parts, hooks, sent);
}

Result Send(CMidi& midi, const std::vector<BYTE>& bytes, const Hooks& hooks, std::uint64_t* sent) {
  return SendParts(midi, bytes, {}, hooks, sent);
}

Result Send(CMidi& midi, const std::string& path, const Hooks& hooks) {
  Loaded file;
  LoadOptions loading;
  loading.requireF0 = false;  // the form is told by MakeOutgoing
  if (Load(path, file, midi.m_status, loading) != LoadResult::Loaded) return Result::Failed;
  Outgoing outgoing;
  if (!MakeOutgoing(std::move(file.bytes), nullptr, outgoing, midi.m_status)) return Result::Failed;
  if (hooks.total) hooks.total(outgoing.bytes.size());
  const Result r = Send(midi, outgoing, hooks);
  if (r == Result::Sent && file.ChangedSince()) {
    midi.m_status.Set(midi_msg::kFileChangedDuringSend);
    return Result::Failed;
  }
  return r;
}

}  // namespace vmx::dump
