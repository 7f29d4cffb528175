// The keyboard window's rules, apart from the window so tests call them
// directly: where every element sits, which key a point hits, the octave and
// channel arithmetic, the inverted slider scale and the state each window
// keeps per channel.
#pragma once

#include "framework/core/WinDefs.h"

namespace vmx::keyboard {

constexpr int kMinOctave = -2, kMaxOctave = 5, kInitialOctave = 2;
constexpr int kMinChannel = 1, kMaxChannel = 16, kChannels = 16;
constexpr int kWhiteKeys = 15, kBlackKeys = 10;
constexpr int kProgramOff = -1;
constexpr int kInitialVelocity = 84;
// Both sliders run over the MIDI data range.
constexpr int kSliderMin = 0, kSliderMax = 127, kSliderPage = 10;

// MIDI note number of the leftmost white key at an octave shift.
constexpr int LowestNote(int octave) { return 12 * (octave + 2); }

// The label naming the leftmost key ("C-" for note 0, "C3" for note 48).
const char* OctaveLabel(int octave);

// Client coordinates of the window's fixed elements. An image is drawn with
// its top-left corner at the top-left corner of its rectangle.
namespace layout {
constexpr CRect kVelocityBar{16, 25, 32, 124};
constexpr CRect kProgramBar{46, 25, 62, 124};
constexpr CRect kVelocityValue{10, 5, 38, 20};
constexpr CRect kProgramValue{35, 5, 73, 20};  // overlaps the velocity value by three pixels
constexpr CRect kChannelDown{91, 4, 116, 21};
constexpr CRect kChannelValue{120, 5, 136, 20};
constexpr CRect kChannelLabel{136, 5, 150, 20};
constexpr CRect kChannelUp{155, 4, 180, 21};
constexpr CRect kOctaveDown{215, 4, 240, 21};
constexpr CRect kOctaveLabel{245, 5, 265, 20};
constexpr CRect kOctaveUp{270, 4, 295, 21};
constexpr CRect kPortButton{370, 4, 387, 21};
constexpr CRect kProgramSwitch{66, 25, 77, 36};
constexpr CRect kVelocityCaption{5, 127, 43, 145};
constexpr CRect kProgramCaption{47, 127, 67, 145};
}  // namespace layout

// White key i (0..14), 24 x 119, left to right from x 80.
constexpr CRect WhiteKeyRect(int i) { return {80 + 24 * i, 25, 104 + 24 * i, 144}; }
// Black key k (0..9): C#, D#, F#, G#, A# of two octaves, each across the
// border of two white keys, 8 pixels on either side.
constexpr CRect BlackKeyRect(int k) {
  int x = 96;
  for (int i = 0; i < k; ++i) x += (i % 5 == 1 || i % 5 == 4) ? 48 : 24;
  return {x, 25, x + 16, 112};
}

enum KeyKind : short { kNoKey = -1, kBlackKey = 0, kWhiteKey = 1 };

struct KeyHit {
  short note = 0;
  short whiteIndex = 0;  // valid for a white key
  short blackIndex = 0;  // valid for a black key
  short kind = kNoKey;
  bool operator==(const KeyHit&) const = default;
};

// The key under p with the keyboard starting at lowestNote; black keys are
// tested first, so they win over the white keys beneath them.
KeyHit HitTest(CPoint p, int lowestNote);

// The key at a distance of offset semitones (0..24) from the leftmost key.
KeyHit KeyAt(int offset, int lowestNote);

// The computer's keyboard as the two octaves, the usual layout of on-screen
// keyboards: the bottom row of letters Z X C V B N M , . / are the white keys
// from the leftmost C, the row above (S D G H J L ;) its black keys; the top
// row Q W E R T Y U I the white keys of the upper octave from its C, the
// digits 2 3 5 6 7 its black keys. Two keys meet at the upper C (, and Q).
// The offset from the leftmost key (0..24) of a virtual key, -1 for none.
int ComputerKeyOffset(UINT vk);
constexpr int kComputerKeys = 25;  // one per key of the window, by offset

// The sliders' scale is inverted so that the top of the bar is the largest
// value: value = max - scroll position.
constexpr int SliderValue(int max, int position) { return max - position; }
constexpr int SliderPosition(int max, int value) { return max - value; }
// The scroll position after a scroll code, clamped to min..max.
int ScrolledPosition(UINT code, int thumbPos, int position, int min, int max, int page);

// What one keyboard window remembers: the channel and octave, and per
// channel the program (kProgramOff or 0..127) and the note-on velocity.
class KeyboardState {
 public:
  KeyboardState();

  int Channel() const { return m_nChannel; }
  int Octave() const { return m_nOctave; }
  int LowestNote() const { return m_nLowestNote; }
  // Of the current channel.
  int Program() const { return m_programs[m_nChannel - 1]; }
  int Velocity() const { return m_velocities[m_nChannel - 1]; }
  bool ProgramOn() const { return Program() != kProgramOff; }
  // The number the window shows for the program: program + 1, or 0 when off.
  int ProgramShown() const { return Program() + 1; }
  void SetProgram(int program) { m_programs[m_nChannel - 1] = static_cast<short>(program); }
  void SetVelocity(int velocity) { m_velocities[m_nChannel - 1] = static_cast<short>(velocity); }

  // One step of an arrow, held at the limits.
  void StepChannel(int delta);
  void StepOctave(int delta);
  // The program switch: off turns on at program 0, on turns off. True when
  // it turned on (the new program is to be sent).
  bool ToggleProgram();

  // A key of the computer's keyboard held down: the note its press sent,
  // on the channel of that moment, so its release ends that note whatever
  // has changed meanwhile. kNoNote when not held (or its note-on failed).
  static constexpr int kNoNote = -1;
  struct Held {
    short note = kNoNote;
    short channel = 0;
  };
  Held m_held[kComputerKeys];

  KeyHit m_hit;  // of the last left press; kept after the release
  bool m_sounding = false;  // the last hit's note-on went out and no release followed yet
  bool m_bAftertouch = false;

 private:
  short m_nLowestNote;
  short m_nChannel = kMinChannel;
  short m_nOctave = kInitialOctave;
  short m_programs[kChannels];
  short m_velocities[kChannels];
};

}  // namespace vmx::keyboard
