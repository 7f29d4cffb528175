#include <gtest/gtest.h>

#include "keyboard/KeyboardRules.h"

namespace {

using namespace vmx::keyboard;

TEST(KeyboardRules, LowestNoteAndLabelFollowTheOctave) {
  struct Case {
    int octave, note;
    const char* label;
  } cases[] = {{kMinOctave, 0, "C-"}, {2, 48, "C3"}, {3, 60, "C4"}, {kMaxOctave, 84, "C6"}};
  for (const auto& c : cases) {
    EXPECT_EQ(LowestNote(c.octave), c.note) << c.octave;
    EXPECT_STREQ(OctaveLabel(c.octave), c.label) << c.octave;
  }
}

TEST(KeyboardRules, KeyRectanglesTileTheKeyboard) {
  const int blackX[kBlackKeys] = {96, 120, 168, 192, 216, 264, 288, 336, 360, 384};
  for (int k = 0; k < kBlackKeys; ++k) {
    const CRect r = BlackKeyRect(k);
    EXPECT_EQ(r.left, blackX[k]) << k;
    EXPECT_EQ(r.Width(), 16) << k;
    EXPECT_EQ(r.Height(), 87) << k;
    EXPECT_EQ(r.top, 25) << k;
  }
  EXPECT_EQ(WhiteKeyRect(0).left, 80);
  EXPECT_EQ(WhiteKeyRect(14).right, 440);
  for (int i = 1; i < kWhiteKeys; ++i) EXPECT_EQ(WhiteKeyRect(i).left, WhiteKeyRect(i - 1).right) << i;
}

TEST(KeyboardRules, HitTestPrefersBlackKeysAndExcludesRightAndBottomEdges) {
  struct Case {
    const char* what;
    CPoint at;
    int lowestNote;
    KeyHit hit;
  } cases[] = {
      {"black C# over white keys 0 and 1", {100, 50}, 48, {49, 0, 0, kBlackKey}},
      {"below the black keys the white key alone", {100, 112}, 48, {48, 0, 0, kWhiteKey}},
      {"right edge of white key 0 is key 1", {104, 120}, 48, {50, 1, 0, kWhiteKey}},
      {"between two black keys: E", {140, 50}, 48, {52, 2, 0, kWhiteKey}},
      {"last pixel of black key 9 (A# upper octave)", {399, 111}, 48, {70, 0, 9, kBlackKey}},
      {"black key 5 starts the second octave", {264, 25}, 48, {61, 0, 5, kBlackKey}},
      {"white key 7 starts the second octave", {248, 130}, 48, {60, 7, 0, kWhiteKey}},
      {"rightmost C at octave 5", {439, 143}, 84, {108, 14, 0, kWhiteKey}},
      {"leftmost C at octave -2", {80, 25}, 0, {0, 0, 0, kWhiteKey}},
      {"bottom edge of the white keys", {90, 144}, 48, {}},
      {"the channel arrow", {95, 10}, 48, {}},
      {"left of the keys", {79, 100}, 48, {}},
      {"right of the keys", {440, 100}, 48, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(HitTest(c.at, c.lowestNote), c.hit) << c.what;
}

TEST(KeyboardRules, ScrollCodesMoveTheInvertedScaleAndClamp) {
  struct Case {
    const char* what;
    UINT code;
    int thumb, position, expected;
  } cases[] = {
      {"line up raises the value", SB_LINEUP, 0, 43, 42},
      {"line down", SB_LINEDOWN, 0, 43, 44},
      {"page up by the page step", SB_PAGEUP, 0, 43, 33},
      {"page down", SB_PAGEDOWN, 0, 43, 53},
      {"thumb position", SB_THUMBPOSITION, 100, 43, 100},
      {"thumb tracking keeps the position", SB_THUMBTRACK, 100, 43, 43},
      {"end of scroll keeps the position", SB_ENDSCROLL, 0, 43, 43},
      {"top keeps the position", SB_TOP, 0, 43, 43},
      {"bottom goes to the top of the bar: the largest value", SB_BOTTOM, 0, 43, 0},
      {"line up clamps at the top", SB_LINEUP, 0, 0, 0},
      {"page down clamps at the bottom", SB_PAGEDOWN, 0, 120, 127},
      {"thumb beyond the range clamps", SB_THUMBPOSITION, 300, 43, 127},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScrolledPosition(c.code, c.thumb, c.position, 0, 127, 10), c.expected) << c.what;
  EXPECT_EQ(SliderValue(127, ScrolledPosition(SB_LINEUP, 0, SliderPosition(127, 84), 0, 127, 10)), 85);
}

TEST(KeyboardRules, EachChannelKeepsItsProgramAndVelocity) {
  KeyboardState s;
  EXPECT_EQ(s.Channel(), 1);
  EXPECT_EQ(s.LowestNote(), 48);
  EXPECT_EQ(s.Velocity(), kInitialVelocity);
  EXPECT_FALSE(s.ProgramOn());
  EXPECT_EQ(s.ProgramShown(), 0);
  EXPECT_EQ(s.m_hit, KeyHit{});

  EXPECT_TRUE(s.ToggleProgram());  // on at program 0, shown as 1
  EXPECT_EQ(s.Program(), 0);
  EXPECT_EQ(s.ProgramShown(), 1);
  s.SetProgram(41);
  s.SetVelocity(0);
  s.StepChannel(+1);
  EXPECT_EQ(s.Channel(), 2);
  EXPECT_FALSE(s.ProgramOn());
  EXPECT_EQ(s.Velocity(), kInitialVelocity);
  s.StepChannel(-1);
  EXPECT_EQ(s.Program(), 41);
  EXPECT_EQ(s.Velocity(), 0);
  EXPECT_FALSE(s.ToggleProgram());
  EXPECT_EQ(s.Program(), kProgramOff);
}

TEST(KeyboardRules, ArrowsHoldAtTheirLimits) {
  KeyboardState s;
  s.StepChannel(-1);
  EXPECT_EQ(s.Channel(), 1);
  for (int i = 0; i < 20; ++i) s.StepChannel(+1);
  EXPECT_EQ(s.Channel(), 16);
  for (int i = 0; i < 5; ++i) s.StepOctave(+1);
  EXPECT_EQ(s.Octave(), kMaxOctave);
  EXPECT_EQ(s.LowestNote(), 84);
  for (int i = 0; i < 10; ++i) s.StepOctave(-1);
  EXPECT_EQ(s.Octave(), kMinOctave);
  EXPECT_EQ(s.LowestNote(), 0);
}

}  // namespace
