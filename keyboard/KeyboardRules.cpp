#include "keyboard/KeyboardRules.h"

#include <algorithm>
#include <iterator>

namespace vmx::keyboard {

const char* OctaveLabel(int octave) {
  static const char* const labels[] = {"C-", "C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7"};
  const int i = octave + 2;
  return i >= 0 && i < 9 ? labels[i] : "";
}

KeyHit HitTest(CPoint p, int lowestNote) {
  static const short blackOffsets[5] = {1, 3, 6, 8, 10};
  static const short whiteOffsets[7] = {0, 2, 4, 5, 7, 9, 11};
  KeyHit hit;
  for (short k = 0; k < kBlackKeys; ++k) {
    if (!BlackKeyRect(k).PtInRect(p)) continue;
    hit.note = static_cast<short>(lowestNote + 12 * (k / 5) + blackOffsets[k % 5]);
    hit.blackIndex = k;
    hit.kind = kBlackKey;
    return hit;
  }
  for (short j = 0; j < kWhiteKeys; ++j) {
    if (!WhiteKeyRect(j).PtInRect(p)) continue;
    hit.note = static_cast<short>(lowestNote + 12 * (j / 7) + whiteOffsets[j % 7]);
    hit.whiteIndex = j;
    hit.kind = kWhiteKey;
    return hit;
  }
  return hit;
}

int ScrolledPosition(UINT code, int thumbPos, int position, int min, int max, int page) {
  int p = position;
  switch (code) {
    case SB_LINEUP: p -= 1; break;
    case SB_LINEDOWN: p += 1; break;
    case SB_PAGEUP: p -= page; break;
    case SB_PAGEDOWN: p += page; break;
    case SB_THUMBPOSITION: p = static_cast<int>(thumbPos); break;
    // The bottom code jumps to the top of the bar, the largest value, as the
    // window has always done; the top code leaves the position alone.
    case SB_BOTTOM: p = min; break;
    default: break;  // thumb tracking, top, end of scroll: the position stays
  }
  return std::clamp(p, min, max);
}

KeyboardState::KeyboardState() : m_nLowestNote(static_cast<short>(keyboard::LowestNote(kInitialOctave))) {
  std::fill(std::begin(m_programs), std::end(m_programs), static_cast<short>(kProgramOff));
  std::fill(std::begin(m_velocities), std::end(m_velocities), static_cast<short>(kInitialVelocity));
}

void KeyboardState::StepChannel(int delta) {
  m_nChannel = static_cast<short>(std::clamp(m_nChannel + delta, kMinChannel, kMaxChannel));
}

void KeyboardState::StepOctave(int delta) {
  m_nOctave = static_cast<short>(std::clamp(m_nOctave + delta, kMinOctave, kMaxOctave));
  m_nLowestNote = static_cast<short>(keyboard::LowestNote(m_nOctave));
}

bool KeyboardState::ToggleProgram() {
  const bool turnOn = !ProgramOn();
  SetProgram(turnOn ? 0 : kProgramOff);
  return turnOn;
}

}  // namespace vmx::keyboard
