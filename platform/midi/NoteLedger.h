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
  // (a note-on of velocity 0 is one) are looked at.
  void Sent(const std::uint8_t* bytes, std::size_t n, std::uint64_t cycle) {
    if (n != 3) return;
    const int kind = bytes[0] & 0xF0, channel = bytes[0] & 0x0F, note = bytes[1] & 0x7F;
    if (kind != 0x80 && kind != 0x90) return;
    Entry& e = m_notes[static_cast<std::size_t>(channel * 128 + note)];
    const bool off = kind == 0x80 || bytes[2] == 0;
    e.sounding = !off;
    if (off) e.endedAt = cycle + 1;  // 0 stays "never ended"
  }

  // After a loss noticed at cycle now: send(channel, note) for each note
  // ended within the last window cycles and not struck since.
  template <class Send>
  void Repeat(std::uint64_t now, std::uint64_t window, Send&& send) const {
    for (std::size_t i = 0; i < m_notes.size(); ++i) {
      const Entry& e = m_notes[i];
      if (e.sounding || e.endedAt == 0 || e.endedAt + window < now + 1) continue;
      send(static_cast<int>(i / 128), static_cast<int>(i % 128));
    }
  }

 private:
  struct Entry {
    std::uint64_t endedAt = 0;  // cycle of the last note-off, plus one
    bool sounding = false;
  };
  std::array<Entry, 16 * 128> m_notes{};
};

}  // namespace vmx::midi
