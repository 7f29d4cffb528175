// The on-screen keyboard on a real desktop, heard at the other end of the
// cable: a message box that opens while a key is held takes the mouse from
// the keyboard, and the window system drops the release that comes while the
// box is up. The note must end on the instrument all the same.
#include "tests/desktop/support/JackDesktopTest.h"

namespace vmx::test {
namespace {

constexpr const char* kKeyboard = "キーボード";
// The leftmost white key, below the black ones: note 48 at the first octave.
constexpr int kLowCX = 90, kLowCY = 130;

// true: the key is let go while the box is up, then the box is closed with
// the keyboard; false: the box is closed first, the key let go after.
class KeyboardRelease : public JackDesktopTest, public ::testing::WithParamInterface<bool> {};

// A key held while RCV runs; the input's port goes away, whose box opens
// during the press.
TEST_P(KeyboardRelease, NoteOffReachesTheCableAfterABoxOpenedDuringThePress) {
  const bool releaseUnderTheBox = GetParam();
  program.ClickButton(IDC_KEYBOARD);
  const auto keyboard = desktop.WaitForWindow(kKeyboard);
  ASSERT_TRUE(keyboard);
  // Clear of the panel, which opens over it.
  const Geometry panel = desktop.Where(program.Panel());
  ASSERT_TRUE(desktop.Move(*keyboard, panel.x, panel.y + panel.height + 60));
  program.ClickButton(IDC_RCV);
  ASSERT_TRUE(desktop.WaitActive(DesktopProgram::kRequestDialog));
  desktop.Key("Return");  // the synth's first request goes out: reception runs
  ASSERT_TRUE(WaitUntil([&] { return !recorder.Received().empty() && recorder.Received().back() == 0xF7; },
                        milliseconds(10000)));
  ASSERT_TRUE(desktop.WaitGone(DesktopProgram::kRequestDialog));

  const Bytes on = {0x90, 0x30, 0x54}, off = {0x80, 0x30, 0x00};
  desktop.Press(*keyboard, kLowCX, kLowCY);
  ASSERT_TRUE(WaitForMessage(on));
  source.Vanish();
  ASSERT_TRUE(desktop.WaitActive(DesktopProgram::kBox)) << "no box for the input that went away";
  if (releaseUnderTheBox) desktop.Release();
  desktop.Key("Return");
  ASSERT_TRUE(desktop.WaitGone(DesktopProgram::kBox));
  if (!releaseUnderTheBox) desktop.Release();
  EXPECT_TRUE(WaitForMessage(off));
  // One note-on, and after it nothing but its note-off (which the release
  // sends once more: a second note-off does nothing).
  const std::vector<Bytes> heard = ChannelMessages();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), on);
  for (std::size_t i = 1; i < heard.size(); ++i) EXPECT_EQ(heard[i], off) << "message " << i;
}

INSTANTIATE_TEST_SUITE_P(Desktop, KeyboardRelease, ::testing::Bool(), [](const auto& info) {
  return info.param ? "ReleasedUnderTheBox" : "ReleasedAfterTheBox";
});

}  // namespace
}  // namespace vmx::test
