#include "platform/midi/InputAssembler.h"

#include <algorithm>
#include <cstring>

namespace vmx::midi {

InputAssembler::~InputAssembler() { Reset(); }

void InputAssembler::Receive(std::span<const BYTE> bytes) {
  std::lock_guard lock(m_mutex);
  if (!m_running) return;
  for (const BYTE b : bytes) {
    if (b >= 0xF8) continue;  // real time: a clock tick inside a dump is no part of it
    if (b == 0xF0) {
      if (m_inSysEx) EndMessage();
      m_inSysEx = true;
      m_inPartial = false;
      Emit(b);
    } else if (b == 0xF7) {
      if (!m_inSysEx) {
        Partial(b);
        m_inPartial = false;
        continue;
      }
      Emit(b);
      EndMessage();
      m_inSysEx = false;
      m_mayBePartial = true;
    } else if (b & 0x80) {
      if (m_inSysEx) EndMessage();  // any other status ends the message unterminated
      m_inSysEx = false;
      m_inPartial = false;
      m_mayBePartial = false;  // its data bytes follow
    } else if (m_inSysEx) {
      Emit(b);
    } else {
      Partial(b);
    }
  }
  Deliver();
}

void InputAssembler::CountLost(std::uint64_t n) {
  std::lock_guard lock(m_mutex);
  m_lost += n;
  Hole();
}

void InputAssembler::CountOverrun() {
  std::lock_guard lock(m_mutex);
  ++m_overruns;
  Hole();
}

void InputAssembler::Hole() {
  if (!m_running) return;
  // What came of the message stays, ended here; what still comes of it is no
  // whole message: dropped up to its end, and counted with the loss.
  if (m_inSysEx && !m_dropping) {
    m_tailEnded = true;
    m_dropping = true;
  }
  Deliver();
}

// A byte outside any message that belongs to one whose F0 never came: dropped,
// counted with its piece.
void InputAssembler::Partial(BYTE) {
  if (!m_mayBePartial) return;
  if (!m_inPartial) {
    m_inPartial = true;
    ++m_partials.count;
    if (m_partials.firstAt == MidiPartials::kNoPartial) m_partials.firstAt = m_stagedSinceStart;
  }
  ++m_partials.bytes;
}

void InputAssembler::Emit(BYTE b) {
  if (m_dropping) {
    ++m_lost;
    return;
  }
  if (m_staged.size() >= m_limit) {
    ++m_lost;
    m_dropping = true;
    m_tailEnded = true;  // keep what came of it, ended here
    return;
  }
  m_staged.push_back(b);
  ++m_stagedSinceStart;
  m_tailEnded = false;
}

void InputAssembler::EndMessage() {
  if (m_dropping) {
    m_dropping = false;
    return;
  }
  m_tailEnded = true;
}

void InputAssembler::Deliver() {
  while (!m_headers.empty()) {
    MIDIHDR* h = m_headers.front();
    if (h->dwBytesRecorded > 0 && (m_staged.empty() ? m_tailEnded : m_staged.front() == 0xF0)) {
      HandBack(h);  // its message ended without F7
      continue;
    }
    if (m_staged.empty()) break;
    // Up to the header's room, to the end of one message (an F7, or before
    // the next F0).
    const std::size_t most = std::min<std::size_t>(m_staged.size(), h->dwBufferLength - h->dwBytesRecorded);
    std::size_t n = 0;
    bool ended = false;
    for (auto it = m_staged.begin(); n < most; ++it) {
      if (*it == 0xF0 && n > 0) break;
      ++n;
      if (*it == 0xF7) {
        ended = true;
        break;
      }
    }
    std::copy_n(m_staged.begin(), n, h->lpData + h->dwBytesRecorded);
    m_staged.erase(m_staged.begin(), m_staged.begin() + static_cast<std::ptrdiff_t>(n));
    h->dwBytesRecorded += static_cast<DWORD>(n);
    if (ended || h->dwBytesRecorded == h->dwBufferLength) HandBack(h);
  }
}

void InputAssembler::HandBack(MIDIHDR* header) {
  m_headers.pop_front();
  CompleteHeader(header);
}

void InputAssembler::ClearStaging() {
  m_staged.clear();
  m_staged.shrink_to_fit();
  m_tailEnded = false;
  m_inSysEx = false;
  m_dropping = false;
}

MMRESULT InputAssembler::AddBuffer(MIDIHDR* header) {
  std::lock_guard lock(m_mutex);
  if (m_disconnected && m_staged.empty()) return MIDIERR_DISCONNECTED;
  if (!header->lpData || header->dwBufferLength == 0) return MMSYSERR_INVALPARAM;
  header->dwBytesRecorded = 0;
  m_headers.push_back(header);
  if (m_running || m_disconnected) Deliver();
  return MMSYSERR_NOERROR;
}

MMRESULT InputAssembler::Start() {
  std::lock_guard lock(m_mutex);
  if (m_disconnected) return MIDIERR_DISCONNECTED;
  if (!m_running) {
    ClearStaging();
    m_mayBePartial = true;
    m_inPartial = false;
    m_stagedSinceStart = 0;
    m_partials.firstAt = MidiPartials::kNoPartial;
  }
  m_running = true;
  return MMSYSERR_NOERROR;
}

MMRESULT InputAssembler::Stop() {
  std::lock_guard lock(m_mutex);
  m_running = false;
  ClearStaging();
  if (!m_headers.empty() && m_headers.front()->dwBytesRecorded > 0) HandBack(m_headers.front());
  return MMSYSERR_NOERROR;
}

MMRESULT InputAssembler::Reset() {
  std::lock_guard lock(m_mutex);
  m_running = false;
  ClearStaging();
  while (!m_headers.empty()) HandBack(m_headers.front());
  return MMSYSERR_NOERROR;
}

std::uint64_t InputAssembler::LostBytes() const {
  std::lock_guard lock(m_mutex);
  return m_lost;
}

MidiPartials InputAssembler::Partials() const {
  std::lock_guard lock(m_mutex);
  return m_partials;
}

std::uint64_t InputAssembler::Overruns() const {
  std::lock_guard lock(m_mutex);
  return m_overruns;
}

void InputAssembler::Disconnect() {
  std::lock_guard lock(m_mutex);
  if (m_disconnected) return;
  m_disconnected = true;
  // Nothing more comes: a message under way ends where it was cut, and what
  // arrived before the port went is still the program's.
  m_running = false;
  if (m_inSysEx && !m_dropping) m_tailEnded = true;
  m_inSysEx = false;
  m_dropping = false;
  const std::size_t queued = m_headers.size();
  Deliver();
  // The program learns of the loss when it hands a completed block back, so
  // one block completes even with nothing in it.
  if (!m_headers.empty() && m_headers.size() == queued) HandBack(m_headers.front());
}

bool InputAssembler::IsRunning() const {
  std::lock_guard lock(m_mutex);
  return m_running;
}

std::size_t InputAssembler::StagedBytes() const {
  std::lock_guard lock(m_mutex);
  return m_staged.size();
}

}  // namespace vmx::midi

namespace vmx::midi {

std::size_t InputAssembler::QueuedHeaders() const {
  std::lock_guard lock(m_mutex);
  return m_headers.size();
}

}  // namespace vmx::midi
