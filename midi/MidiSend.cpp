#include <algorithm>
#include <chrono>
#include <thread>

#include "midi/DumpFile.h"
#include "midi/Midi.h"
#include "midi/MidiCatalogue.h"

namespace {
constexpr BYTE kEox = 0xF7;
}  // namespace

BOOL CMidi::SendExclusive(const BYTE* data, short count) {
  m_status.Reset();
  if (m_hMidiOut == 0) {
    m_status.Set(midi_msg::kSendNotOpen);
    return FALSE;
  }
  if (count < 1) return TRUE;  // nothing to send
  GlobalBuffer block;
  MIDIHDR header;
  if (!block.Allocate(&header, static_cast<DWORD>(count), data)) {
    m_status.Set(midi_msg::kNoMemory);
    return FALSE;
  }
  if (const MMRESULT r = midiOutPrepareHeader(m_hMidiOut, &header, sizeof(MIDIHDR))) {
    SetMidiFailure(r);
    block.Free();
    return FALSE;
  }
  if (const MMRESULT r = midiOutLongMsg(m_hMidiOut, &header, sizeof(MIDIHDR))) {
    SetMidiFailure(r);
    midiOutUnprepareHeader(m_hMidiOut, &header, sizeof(MIDIHDR));
    block.Free();
    return FALSE;
  }
  // A block takes 82 ms at the cable's rate. Without a hook this sleeps
  // until the driver is done and no window message is handled meanwhile.
  if (m_sendHooks.wait) m_sendHooks.wait(header);
  else midiWaitHeaderDone(&header);
  const bool failed = (header.dwFlags.load(std::memory_order_acquire) & MHDR_FAILED) != 0;
  midiOutUnprepareHeader(m_hMidiOut, &header, sizeof(MIDIHDR));
  block.Free();
  // The port went away before the block was out: the instrument has not got it.
  if (failed) {
    SetMidiFailure(MIDIERR_DISCONNECTED);
    return FALSE;
  }
  return TRUE;
}

short CMidi::FindExclusiveEnd(const BYTE* chunk, short count) {
  for (short i = 0; i < count; ++i)
    if (chunk[i] == kEox) return static_cast<short>(i + 1);
  return 0;
}

BOOL CMidi::SendFile(const std::string& path) {
  vmx::dump::Hooks hooks;
  hooks.total = m_sendHooks.total;
  hooks.progress = m_sendHooks.progress;
  hooks.stops = m_sendHooks.stops;
  if (m_sendIntervalMs) {
    hooks.afterMessage = [this, ms = m_sendIntervalMs] {
      if (m_sendHooks.pause) m_sendHooks.pause(ms);
      else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
  }
  if (m_sendHooks.pause) {
    // A MIDI file's gap, in short steps so that a stop asked for ends it.
    hooks.wait = [this](vmx::midi::Clock::Duration gap) {
      for (auto left = std::chrono::ceil<std::chrono::milliseconds>(gap).count();
           left > 0 && !(m_sendHooks.stops && m_sendHooks.stops() > 0);) {
        const auto step = std::min<decltype(left)>(left, 20);
        m_sendHooks.pause(static_cast<unsigned>(step));
        left -= step;
      }
    };
  }
  return vmx::dump::Send(*this, path, hooks) == vmx::dump::Result::Sent;
}
