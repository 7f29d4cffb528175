/*
 * Maps points, semitone offsets and virtual keys to piano keys, and holds the stepping rules for
 * sliders, channel and octave. A computer key goes through ComputerKeyOffset and then KeyAt, a
 * mouse point through HitTest; both paths end in a KeyHit whose note counts from the lowest note
 * passed in. KeyboardState keeps that lowest note in step with the octave.
 */
#include "keyboard/KeyboardRules.h"

#include <algorithm>
#include <iterator>

namespace vmx::keyboard {

const char* OctaveLabel(int octave) {
  static const char* const labels[] = {"C-", "C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7"};
  // Octave 2 gives index 4, "C3", which matches its lowest note 48.
  const int i = octave + 2;
  return i >= 0 && i < 9 ? labels[i] : "";
}

namespace {
const short blackOffsets[5] = {1, 3, 6, 8, 10};
const short whiteOffsets[7] = {0, 2, 4, 5, 7, 9, 11};
}  // namespace

KeyHit KeyAt(int offset, int lowestNote) {
  KeyHit hit;
  if (offset < 0 || offset >= kComputerKeys) return hit;
  const int octave = offset / 12, within = offset % 12;
  hit.note = static_cast<short>(lowestNote + offset);
  for (short i = 0; i < 7; ++i)
    if (whiteOffsets[i] == within) {
      // Offset 24 is octave 2, within 0, so white index 14, the last key; offset 15 is octave 1,
      // within 3, so black index 6.
      hit.whiteIndex = static_cast<short>(7 * octave + i);
      hit.kind = kWhiteKey;
      return hit;
    }
  for (short i = 0; i < 5; ++i)
    if (blackOffsets[i] == within) hit.blackIndex = static_cast<short>(5 * octave + i);
  hit.kind = kBlackKey;
  return hit;
}

int ComputerKeyOffset(UINT vk) {
  struct Key {
    UINT vk;
    int offset;
  };
  // Virtual key codes of letters and digits equal their upper-case ASCII codes. Offsets 12 to 16
  // occur in both rows, so several keys can share one offset.
  static const Key keys[] = {
      {'Z', 0},  {'S', 1},  {'X', 2},  {'D', 3},  {'C', 4},  {'V', 5},           {'G', 6},
      {'B', 7},  {'H', 8},  {'N', 9},  {'J', 10}, {'M', 11}, {VK_OEM_COMMA, 12}, {'L', 13},
      {VK_OEM_PERIOD, 14},  {VK_OEM_1, 15},       {VK_OEM_2, 16},
      {'Q', 12}, {'2', 13}, {'W', 14}, {'3', 15}, {'E', 16}, {'R', 17},          {'5', 18},
      {'T', 19}, {'6', 20}, {'Y', 21}, {'7', 22}, {'U', 23}, {'I', 24},
  };
  for (const Key& k : keys)
    if (k.vk == vk) return k.offset;
  return -1;
}

KeyHit HitTest(CPoint p, int lowestNote) {
  KeyHit hit;
  for (short k = 0; k < kBlackKeys; ++k) {
    if (!BlackKeyRect(k).PtInRect(p)) continue;
    // Black key 7 is the third of the second octave: 12 + 6 = 18 semitones above the lowest note.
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
  // Steps may overshoot before this: a page up of 10 from position 3 makes -7, held at min.
  return std::clamp(p, min, max);
}

// Uses the constant because m_nLowestNote is declared, and so initialised, before m_nOctave. The
// qualifier is needed because the member LowestNote() hides the free function.
KeyboardState::KeyboardState() : m_nLowestNote(static_cast<short>(keyboard::LowestNote(kInitialOctave))) {
  std::fill(std::begin(m_programs), std::end(m_programs), static_cast<short>(kProgramOff));
  std::fill(std::begin(m_velocities), std::end(m_velocities), static_cast<short>(kInitialVelocity));
}

void KeyboardState::StepChannel(int delta) {
  // The per-channel arrays are indexed with channel - 1, so this clamp also keeps those accesses
  // in bounds.
  m_nChannel = static_cast<short>(std::clamp(m_nChannel + delta, kMinChannel, kMaxChannel));
}

void KeyboardState::StepOctave(int delta) {
  m_nOctave = static_cast<short>(std::clamp(m_nOctave + delta, kMinOctave, kMaxOctave));
  // Must follow every octave change. At octave 5 the lowest note is 84 and the top key 108, within
  // MIDI's 0 to 127.
  m_nLowestNote = static_cast<short>(keyboard::LowestNote(m_nOctave));
}

bool KeyboardState::ToggleProgram() {
  const bool turnOn = !ProgramOn();
  // The program chosen before switching off is not remembered; switching on starts at 0.
  SetProgram(turnOn ? 0 : kProgramOff);
  return turnOn;
}

}  // namespace vmx::keyboard
