// SEND end to end: the file dialog answered by the recorder, the status line
// while the dump goes out and after it, and the boxes of a failed send.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/status/Catalogue.h"
#include "framework/win/TestSeams.h"
#include "midi/MidiCatalogue.h"
#include "res/ResourceIds.h"
#include "tests/app/win/support/AppFixture.h"

namespace {

using namespace apptest;
using Event = vmx::RecordingServices::Event;

// Notes what the status line says when the wait cursor goes on: the moment
// the send begins.
class StatusAtSend : public vmx::RecordingServices {
 public:
  explicit StatusAtSend(vmx::RecordingServices& inner) : inner_(inner) {}
  void SetWaitCursor(bool on) override {
    if (on && panel) duringSend = panel->GetDlgItemText(IDC_STATUS);
    inner_.SetWaitCursor(on);
  }
  void Beep(UINT type) override { inner_.Beep(type); }
  int MessageBox(const std::string& text, UINT type) override { return inner_.MessageBox(text, type); }
  std::optional<std::string> FileDialog(const vmx::FileDialogRequest& r) override { return inner_.FileDialog(r); }

  CControlPanel* panel = nullptr;
  std::string duringSend = "(not sent)";

 private:
  vmx::RecordingServices& inner_;
};

class SendCommand : public AppTest {
 protected:
  void SetUp() override {
    ::setenv("VELMORAX_MIDI_RATE", "0", 1);
    AppTest::SetUp();
    WriteSettings("[MIDI device ID]\nOut=0\nIn=0\n");
    Start();
    ui.Clear();
    spy.panel = Panel();
    previous = vmx::InstallServices(&spy);
  }
  void TearDown() override {
    vmx::InstallServices(previous);
    AppTest::TearDown();
    ::unsetenv("VELMORAX_MIDI_RATE");
  }
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Status() { return Panel()->GetDlgItemText(IDC_STATUS); }
  void Send(const std::string& answer) {
    ui.QueueFileDialogAnswer(answer);
    vmx::win::Click(*Panel(), IDC_SEND);
    vmx::win::ProcessEvents();
  }

  StatusAtSend spy{ui};
  vmx::UserServices* previous = nullptr;
};

TEST_F(SendCommand, SendingShowsProgressThenSuccess) {
  Send(File("voice.syx", "\xF0\x7D\x01\x02\xF7\xF0\x7D\x03\xF7"));
  const vmx::FileDialogRequest asked{true, "blk", "", OFN_HIDEREADONLY,
                                     "Bulk Dump(*.blk)|*.blk|Bulk Dump(*.syx)|*.syx|Bulk Dump(*.dmp)|*.dmp|"
                                     "All Files(*.*)|*.*||", ""};
  ASSERT_FALSE(ui.events.empty());
  EXPECT_EQ(ui.events.front().kind, vmx::RecordingServices::Kind::FileDialog);
  EXPECT_EQ(ui.events.front().dialog, asked);
  EXPECT_EQ(spy.duringSend, "送信中...");
  EXPECT_EQ(Status(), "送信が正常に終了しました");
  EXPECT_TRUE(ui.BoxTexts().empty());
  // The hourglass came and went around the send.
  std::vector<bool> cursor;
  for (const auto& e : ui.events)
    if (e.kind == vmx::RecordingServices::Kind::WaitCursor) cursor.push_back(e.on);
  EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
}

TEST_F(SendCommand, CancelSendsNothing) {
  Send("");
  EXPECT_EQ(spy.duringSend, "(not sent)");
  EXPECT_EQ(Status(), "");
  EXPECT_TRUE(ui.BoxTexts().empty());
}

TEST_F(SendCommand, FailureLeavesTheStatusLineEmptyAndShowsTheBox) {
  struct Case {
    const char* what;
    std::string path;
    std::vector<Event> events;  // after the file dialog and the cursor
  } cases[] = {
      {"not starting with F0", File("bad.blk", "\xF7\x00"),
       {vmx::RecordingServices::BeepEvent(MB_ICONEXCLAMATION), vmx::RecordingServices::BoxEvent(midi_msg::kFileNotF0.textJp, MB_ICONEXCLAMATION)}},
      {"missing file", dir + "/gone.blk",
       {vmx::RecordingServices::BeepEvent(MB_ICONEXCLAMATION), vmx::RecordingServices::BoxEvent("ファイルが見つかりません", MB_ICONEXCLAMATION)}},
      // Reading fails after the open (an unmapped address): the file-error
      // box, its beep after it.
      {"read error while sending", "/proc/self/mem",
       {vmx::RecordingServices::BoxEvent("ハードウェアのエラーです", MB_ICONEXCLAMATION), vmx::RecordingServices::BeepEvent(MB_ICONEXCLAMATION)}},
  };
  for (const auto& c : cases) {
    ui.Clear();
    spy.duringSend = "(not sent)";
    Send(c.path);
    EXPECT_EQ(spy.duringSend, "送信中...") << c.what;
    EXPECT_EQ(Status(), "") << c.what;
    std::vector<Event> shown;
    for (const auto& e : ui.events)
      if (e.kind == vmx::RecordingServices::Kind::Beep || e.kind == vmx::RecordingServices::Kind::Box)
        shown.push_back(e);
    EXPECT_EQ(shown, c.events) << c.what;
  }
}

}  // namespace
