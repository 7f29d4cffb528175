// Which notes a port has been sent as ended, and when, so that after a loss
// the port may have suffered (a JACK xrun: the events of a missed cycle are
// gone on an asynchronous server) their note-offs go once more. A note-off
// that was lost leaves a note sounding on the instrument for good; one sent
// twice does nothing. A note struck again since is left alone: sending its
// note-off would cut it.
//
// Real-time safe: fixed storage, no allocation, no lock; one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vmx::midi {

class NoteLedger {
 public:
  // One event that went to the port at cycle; only note-ons and note-offs
  // (a note-on of velocity 0 is one) are looked at. True for a note-off that
  // should go out twice: a repeat found its note struck again, so the note-off
  // before may have been lost and the instrument may sound the note twice.
  bool Sent(const std::uint8_t* bytes, std::size_t n, std::uint64_t cycle) {
    if (n != 3) return false;
    const int kind = bytes[0] & 0xF0, channel = bytes[0] & 0x0F, note = bytes[1] & 0x7F;
    if (kind != 0x80 && kind != 0x90) return false;
    Entry& e = m_notes[static_cast<std::size_t>(channel * 128 + note)];
    const bool off = kind == 0x80 || bytes[2] == 0;
    e.sounding = !off;
    if (!off) return false;
    e.endedAt = cycle + 1;  // 0 stays "never ended"
    const bool owed = e.owed;
    e.owed = false;
    return owed;
  }

  // After a loss noticed at cycle now: send(channel, note) for each note
  // ended within the last window cycles and not struck since. One struck
  // since is left sounding (its note-off now would cut it); its next
  // note-off goes twice instead (Sent).
  template <class Send>
  void Repeat(std::uint64_t now, std::uint64_t window, Send&& send) {
    for (std::size_t i = 0; i < m_notes.size(); ++i) {
      Entry& e = m_notes[i];
      if (e.endedAt == 0 || e.endedAt + window < now + 1) continue;
      if (e.sounding) e.owed = true;
      else send(static_cast<int>(i / 128), static_cast<int>(i % 128));
    }
  }

 private:
  struct Entry {
    std::uint64_t endedAt = 0;  // cycle of the last note-off, plus one
    bool sounding = false;
    bool owed = false;  // its next note-off goes twice
  };
  std::array<Entry, 16 * 128> m_notes{};
};

// When the note-offs go again after a loss is noticed: at once, then again
// after each of the delays. The server tells only the first of several late
// cycles in a row, and a repeat that went out in one of the later ones is
// lost with it. Delays in cycles, rising; a new notice starts over.
// Real-time safe; one thread.
class RepeatSchedule {
 public:
  static constexpr std::size_t kRepeats = 4;
  explicit RepeatSchedule(const std::array<std::uint64_t, kRepeats>& after) : m_after(after) {}
  void Notice(std::uint64_t now) {
    m_noticed = now;
    m_done = 0;
  }
  // True when a repeat is due at cycle now (at most one a cycle).
  bool Due(std::uint64_t now) {
    if (m_done == kRepeats || now < m_noticed + m_after[m_done]) return false;
    while (m_done < kRepeats && now >= m_noticed + m_after[m_done]) ++m_done;
    return true;
  }

 private:
  std::array<std::uint64_t, kRepeats> m_after;
  std::uint64_t m_noticed = 0;
  std::size_t m_done = kRepeats;  // nothing noticed yet
};

}  // namespace vmx::midi
