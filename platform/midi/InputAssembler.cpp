#include "platform/midi/InputAssembler.h"

#include <algorithm>
#include <cstring>

namespace vmx::midi {

InputAssembler::~InputAssembler() { Reset(); }

void InputAssembler::Receive(std::span<const BYTE> bytes) {
  std::lock_guard lock(mutex_);
  if (!running_) return;
  for (const BYTE b : bytes) {
    if (b >= 0xF8) continue;  // real time: a clock tick inside a dump is no part of it
    if (b == 0xF0) {
      if (inSysEx_) EndMessage();
      inSysEx_ = true;
      Emit(b);
    } else if (b == 0xF7) {
      if (!inSysEx_) continue;
      Emit(b);
      EndMessage();
      inSysEx_ = false;
    } else if (b & 0x80) {
      if (inSysEx_) EndMessage();  // any other status ends the message unterminated
      inSysEx_ = false;
    } else if (inSysEx_) {
      Emit(b);
    }
  }
  Deliver();
}

void InputAssembler::CountLost(std::uint64_t n) {
  std::lock_guard lock(mutex_);
  lost_ += n;
  Hole();
}

void InputAssembler::CountOverrun() {
  std::lock_guard lock(mutex_);
  ++overruns_;
  Hole();
}

void InputAssembler::Hole() {
  if (!running_) return;
  // What came of the message stays, ended here; what still comes of it is no
  // whole message: dropped up to its end, and counted with the loss.
  if (inSysEx_ && !dropping_) {
    tailEnded_ = true;
    dropping_ = true;
  }
  Deliver();
}

void InputAssembler::Emit(BYTE b) {
  if (dropping_) {
    ++lost_;
    return;
  }
  if (staged_.size() >= limit_) {
    ++lost_;
    dropping_ = true;
    tailEnded_ = true;  // keep what came of it, ended here
    return;
  }
  staged_.push_back(b);
  tailEnded_ = false;
}

void InputAssembler::EndMessage() {
  if (dropping_) {
    dropping_ = false;
    return;
  }
  tailEnded_ = true;
}

void InputAssembler::Deliver() {
  while (!headers_.empty()) {
    MIDIHDR* h = headers_.front();
    if (h->dwBytesRecorded > 0 && (staged_.empty() ? tailEnded_ : staged_.front() == 0xF0)) {
      HandBack(h);  // its message ended without F7
      continue;
    }
    if (staged_.empty()) break;
    // Up to the header's room, to the end of one message (an F7, or before
    // the next F0).
    const std::size_t most = std::min<std::size_t>(staged_.size(), h->dwBufferLength - h->dwBytesRecorded);
    std::size_t n = 0;
    bool ended = false;
    for (auto it = staged_.begin(); n < most; ++it) {
      if (*it == 0xF0 && n > 0) break;
      ++n;
      if (*it == 0xF7) {
        ended = true;
        break;
      }
    }
    std::copy_n(staged_.begin(), n, h->lpData + h->dwBytesRecorded);
    staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(n));
    h->dwBytesRecorded += static_cast<DWORD>(n);
    if (ended || h->dwBytesRecorded == h->dwBufferLength) HandBack(h);
  }
}

void InputAssembler::HandBack(MIDIHDR* header) {
  headers_.pop_front();
  CompleteHeader(header);
}

void InputAssembler::ClearStaging() {
  staged_.clear();
  staged_.shrink_to_fit();
  tailEnded_ = false;
  inSysEx_ = false;
  dropping_ = false;
}

MMRESULT InputAssembler::AddBuffer(MIDIHDR* header) {
  std::lock_guard lock(mutex_);
  if (disconnected_ && staged_.empty()) return MIDIERR_DISCONNECTED;
  if (!header->lpData || header->dwBufferLength == 0) return MMSYSERR_INVALPARAM;
  header->dwBytesRecorded = 0;
  headers_.push_back(header);
  if (running_ || disconnected_) Deliver();
  return MMSYSERR_NOERROR;
}

MMRESULT InputAssembler::Start() {
  std::lock_guard lock(mutex_);
  if (disconnected_) return MIDIERR_DISCONNECTED;
  if (!running_) ClearStaging();
  running_ = true;
  return MMSYSERR_NOERROR;
}

MMRESULT InputAssembler::Stop() {
  std::lock_guard lock(mutex_);
  running_ = false;
  ClearStaging();
  if (!headers_.empty() && headers_.front()->dwBytesRecorded > 0) HandBack(headers_.front());
  return MMSYSERR_NOERROR;
}

MMRESULT InputAssembler::Reset() {
  std::lock_guard lock(mutex_);
  running_ = false;
  ClearStaging();
  while (!headers_.empty()) HandBack(headers_.front());
  return MMSYSERR_NOERROR;
}

std::uint64_t InputAssembler::LostBytes() const {
  std::lock_guard lock(mutex_);
  return lost_;
}

std::uint64_t InputAssembler::Overruns() const {
  std::lock_guard lock(mutex_);
  return overruns_;
}

void InputAssembler::Disconnect() {
  std::lock_guard lock(mutex_);
  if (disconnected_) return;
  disconnected_ = true;
  // Nothing more comes: a message under way ends where it was cut, and what
  // arrived before the port went is still the program's.
  running_ = false;
  if (inSysEx_ && !dropping_) tailEnded_ = true;
  inSysEx_ = false;
  dropping_ = false;
  const std::size_t queued = headers_.size();
  Deliver();
  // The program learns of the loss when it hands a completed block back, so
  // one block completes even with nothing in it.
  if (!headers_.empty() && headers_.size() == queued) HandBack(headers_.front());
}

bool InputAssembler::IsRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}

std::size_t InputAssembler::StagedBytes() const {
  std::lock_guard lock(mutex_);
  return staged_.size();
}

}  // namespace vmx::midi

namespace vmx::midi {

std::size_t InputAssembler::QueuedHeaders() const {
  std::lock_guard lock(mutex_);
  return headers_.size();
}

}  // namespace vmx::midi
