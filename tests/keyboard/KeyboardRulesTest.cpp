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

}  // namespace
