// The keyboard window's arithmetic, apart from the window so tests call it
// directly: octave and lowest note, the octave labels.
#pragma once

namespace vmx::keyboard {

constexpr int kMinOctave = -2, kMaxOctave = 5;

// MIDI note number of the leftmost white key at an octave shift.
constexpr int LowestNote(int octave) { return 12 * (octave + 2); }

// The label naming the leftmost key ("C-" for note 0, "C3" for note 48).
const char* OctaveLabel(int octave);

}  // namespace vmx::keyboard
