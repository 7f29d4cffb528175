#include "platform/midi/InputAssembler.h"

#include <algorithm>
#include <cstring>

#include "platform/StatusBytes.h"

namespace vmx::midi {

InputAssembler::~InputAssembler() { Reset(); }

namespace {

// The bytes were written on another core a moment ago: asked for this far
// ahead, they come while the messages before them are read.
inline void AskAhead(const BYTE* p) {
  constexpr std::uintptr_t kAhead = 512;
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + kAhead));
}

// What one block takes of staged bytes p[0, most): staging holds no status
// bytes but F0 and F7, so the first after the front byte ends the piece, an
// F7 with it (the message ended), an F0 before it.
struct Piece {
  std::size_t bytes;
  bool ended;
};
Piece NextPiece(const BYTE* p, std::size_t most) {
  const std::size_t n = p[0] == 0xF7 ? 0 : FirstStatusByte(p, 1, most);
  const bool ended = n < most && p[n] == 0xF7;
  return {n + (ended ? 1 : 0), ended};
}

// The end of the run of whole messages (F0, data bytes, F7, nothing else in
// between) from p on; p itself when none begins there.
const BYTE* WholeMessages(const BYTE* p, const BYTE* end) {
  const std::size_t n = static_cast<std::size_t>(end - p);
  std::size_t at = 0;
  while (at < n && p[at] == 0xF0) {
    AskAhead(p + at);
    const std::size_t s = FirstStatusByte(p, at + 1, n);
    if (s == n || p[s] != 0xF7) break;
    at = s + 1;
  }
  return p + at;
}

}  // namespace

void InputAssembler::Receive(std::span<const BYTE> bytes) {
  std::lock_guard lock(m_mutex);
  if (!m_running) return;
  const BYTE* p = bytes.data();
  const BYTE* const end = p + bytes.size();
  while (p < end) {
    // The usual case: whole messages back to back, staged in one copy with
    // the state each of them would leave. Where staging cannot take them
    // all, the bytes go one by one, so the bound cuts where it always does.
    if (*p == 0xF0 && !m_inSysEx && !m_dropping) {
      const BYTE* const whole = WholeMessages(p, end);
      const std::size_t n = static_cast<std::size_t>(whole - p);
      if (n && n <= m_limit - std::min(m_limit, m_staged.size() - m_stagedHead)) {
        Emit(p, n);
        m_inPartial = false;
        m_mayBePartial = true;
        m_tailEnded = true;
        p = whole;
        continue;
      }
    }
    // A run of data bytes goes in one piece: a message's, or a partial's.
    const BYTE* run = p;
    p += FirstStatusByte(p, 0, static_cast<std::size_t>(end - p));
    if (p != run) {
      if (m_inSysEx) Emit(run, static_cast<std::size_t>(p - run));
      else Partial(static_cast<std::size_t>(p - run));
      continue;
    }
    const BYTE b = *p++;
    if (b >= 0xF8) continue;  // real time: a clock tick inside a dump is no part of it
    if (b == 0xF0) {
      if (m_inSysEx) EndMessage();
      m_inSysEx = true;
      m_inPartial = false;
      Emit(&b, 1);
    } else if (b == 0xF7) {
      if (!m_inSysEx) {
        Partial(1);
        m_inPartial = false;
        continue;
      }
      Emit(&b, 1);
      EndMessage();
      m_inSysEx = false;
      m_mayBePartial = true;
    } else {
      if (m_inSysEx) EndMessage();  // any other status ends the message unterminated
      m_inSysEx = false;
      m_inPartial = false;
      m_mayBePartial = false;  // its data bytes follow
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

// Bytes outside any message that belong to one whose F0 never came: dropped,
// counted with their piece.
void InputAssembler::Partial(std::size_t n) {
  if (!m_mayBePartial) return;
  if (!m_inPartial) {
    m_inPartial = true;
    ++m_partials.count;
    if (m_partials.firstAt == MidiPartials::kNoPartial) m_partials.firstAt = m_stagedSinceStart;
  }
  m_partials.bytes += n;
}

void InputAssembler::Emit(const BYTE* bytes, std::size_t n) {
  if (m_dropping) {
    m_lost += n;
    return;
  }
  const std::size_t staged = m_staged.size() - m_stagedHead;
  const std::size_t take = std::min(n, m_limit - std::min(m_limit, staged));
  if (take) {
    if (m_staged.size() + take > m_staged.capacity()) {
      // Room first from the bytes already delivered, then by growing, never
      // beyond the bound.
      m_staged.erase(m_staged.begin(), m_staged.begin() + static_cast<std::ptrdiff_t>(m_stagedHead));
      m_stagedHead = 0;
      if (m_staged.size() + take > m_staged.capacity())
        m_staged.reserve(std::min(m_limit, std::max(m_staged.size() + take, 2 * m_staged.capacity())));
    }
    m_staged.insert(m_staged.end(), bytes, bytes + take);
    m_stagedSinceStart += take;
    m_tailEnded = false;
  }
  if (take < n) {
    m_lost += n - take;
    m_dropping = true;
    m_tailEnded = true;  // keep what came of it, ended here
  }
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
    const BYTE* const staged = m_staged.data() + m_stagedHead;
    const std::size_t size = m_staged.size() - m_stagedHead;
    if (h->dwBytesRecorded > 0 && (size == 0 ? m_tailEnded : staged[0] == 0xF0)) {
      HandBack(h);  // its message ended without F7
      continue;
    }
    if (size == 0) break;
    // Up to the header's room, to the end of one message (an F7, or before
    // the next F0).
    const std::size_t most = std::min<std::size_t>(size, h->dwBufferLength - h->dwBytesRecorded);
    const auto [n, ended] = NextPiece(staged, most);
    std::memcpy(h->lpData + h->dwBytesRecorded, staged, n);
    m_stagedHead += n;
    if (m_stagedHead == m_staged.size()) {
      m_staged.clear();
      m_stagedHead = 0;
    }
    h->dwBytesRecorded += static_cast<DWORD>(n);
    if (ended || h->dwBytesRecorded == h->dwBufferLength) HandBack(h);
  }
}

MidiWaiting InputAssembler::TakeWaiting(std::vector<BYTE>& bytes, std::vector<DWORD>& sizes, std::size_t most,
                                        DWORD blockSize) {
  std::lock_guard lock(m_mutex);
  // With a header queued nothing is staged: Deliver has moved it there.
  if (!m_headers.empty() || blockSize == 0) return {};
  const BYTE* const staged = m_staged.data() + m_stagedHead;
  const std::size_t size = m_staged.size() - m_stagedHead;
  MidiWaiting took;
  // Cut as Deliver fills an empty header, each block in turn.
  while (took.bytes < size && took.bytes < most) {
    const BYTE* const p = staged + took.bytes;
    AskAhead(p);
    const std::size_t room = std::min<std::size_t>(size - took.bytes, blockSize);
    const auto [n, ended] = NextPiece(p, room);
    if (!ended && n == room && n < blockSize && !m_tailEnded) break;  // still arriving
    sizes.push_back(static_cast<DWORD>(n));
    took.bytes += n;
    ++took.blocks;
  }
  bytes.insert(bytes.end(), staged, staged + took.bytes);
  m_stagedHead += took.bytes;
  if (m_stagedHead == m_staged.size()) {
    m_staged.clear();
    m_stagedHead = 0;
  }
  return took;
}

void InputAssembler::HandBack(MIDIHDR* header) {
  m_headers.pop_front();
  CompleteHeader(header);
}

void InputAssembler::ClearStaging() {
  m_staged.clear();
  m_staged.shrink_to_fit();
  m_stagedHead = 0;
  m_tailEnded = false;
  m_inSysEx = false;
  m_dropping = false;
}

MMRESULT InputAssembler::AddBuffer(MIDIHDR* header) {
  std::lock_guard lock(m_mutex);
  if (m_disconnected && m_staged.size() == m_stagedHead) return MIDIERR_DISCONNECTED;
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
  return m_staged.size() - m_stagedHead;
}

}  // namespace vmx::midi

namespace vmx::midi {

std::size_t InputAssembler::QueuedHeaders() const {
  std::lock_guard lock(m_mutex);
  return m_headers.size();
}

}  // namespace vmx::midi
