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
}

void InputAssembler::Emit(BYTE b) {
  if (dropping_) {
    ++lost_;
    return;
  }
  if (stagedBytes_ >= limit_) {
    ++lost_;
    dropping_ = true;
    if (!staged_.empty()) staged_.back().ended = true;  // keep what came of it, ended here
    return;
  }
  if (staged_.empty() || staged_.back().ended) staged_.emplace_back();
  staged_.back().bytes.push_back(b);
  ++stagedBytes_;
}

void InputAssembler::EndMessage() {
  if (dropping_) {
    dropping_ = false;
    return;
  }
  if (!staged_.empty()) staged_.back().ended = true;
}

void InputAssembler::Deliver() {
  while (!headers_.empty() && !staged_.empty()) {
    MIDIHDR* h = headers_.front();
    Message& m = staged_.front();
    const std::size_t n = std::min<std::size_t>(m.bytes.size() - m.taken, h->dwBufferLength - h->dwBytesRecorded);
    std::memcpy(h->lpData + h->dwBytesRecorded, m.bytes.data() + m.taken, n);
    h->dwBytesRecorded += static_cast<DWORD>(n);
    m.taken += n;
    stagedBytes_ -= n;
    const bool consumed = m.taken == m.bytes.size();
    const bool ended = consumed && m.ended;
    if (ended) staged_.pop_front();
    if (ended || h->dwBytesRecorded == h->dwBufferLength) HandBack(h);
    if (consumed && !ended) {
      // The message goes on: keep its place (its end hands the header back), free its bytes.
      m.bytes.clear();
      m.taken = 0;
      break;
    }
  }
}

void InputAssembler::HandBack(MIDIHDR* header) {
  headers_.pop_front();
  CompleteHeader(header);
}

void InputAssembler::ClearStaging() {
  staged_.clear();
  stagedBytes_ = 0;
  inSysEx_ = false;
  dropping_ = false;
}

MMRESULT InputAssembler::AddBuffer(MIDIHDR* header) {
  std::lock_guard lock(mutex_);
  if (disconnected_) return MIDIERR_DISCONNECTED;
  if (!header->lpData || header->dwBufferLength == 0) return MMSYSERR_INVALPARAM;
  header->dwBytesRecorded = 0;
  headers_.push_back(header);
  if (running_) Deliver();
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

void InputAssembler::Disconnect() {
  std::lock_guard lock(mutex_);
  const bool first = !disconnected_;
  disconnected_ = true;
  running_ = false;
  Deliver();  // what arrived before the port went is the program's
  ClearStaging();
  // The program learns of the loss when it hands a completed block back, so
  // one block completes even with nothing in it.
  if (!headers_.empty() && (first || headers_.front()->dwBytesRecorded > 0)) HandBack(headers_.front());
}

bool InputAssembler::IsRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}

std::size_t InputAssembler::StagedBytes() const {
  std::lock_guard lock(mutex_);
  return stagedBytes_;
}

}  // namespace vmx::midi

namespace vmx::midi {

std::size_t InputAssembler::QueuedHeaders() const {
  std::lock_guard lock(mutex_);
  return headers_.size();
}

}  // namespace vmx::midi
