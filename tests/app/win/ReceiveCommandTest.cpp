// RCV, the reception timer and STOP end to end: the request dialog answered
// through the modal hook, timers fired by the test, the save dialog answered
// by the recorder, and the built-in devices on the other side of the cable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "status/AppCatalogue.h"
#include "framework/win/TestSeams.h"
#include "midi/MidiCatalogue.h"
#include "platform/midi/BuiltinFaults.h"
#include "platform/midi/InputAssembler.h"
#include "platform/midi/VirtualSynth.h"
#include "request/RequestDialogCatalogue.h"
#include "res/ResourceIds.h"
#include "tests/app/win/support/ReceiveFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RecordingMidi.h"

namespace {

using namespace apptest;
using namespace std::chrono_literals;
using Kind = vmx::RecordingServices::Kind;
namespace fs = std::filesystem;
namespace builtin = vmx::midi::builtin;

constexpr int kSynth = 1;  // the Virtual Synth, after the Loopback
// Status text of a reception begun without a request. It stays through ticks that find nothing and
// gives way to the byte count once data arrives.
constexpr const char* kStartHint = "MIDI機器側でバルクダンプ送信操作をしてください";
constexpr const char* kSentHint =
    "ダンプリクエストをMIDI機器に送信しました。受信メッセージが表示されない場合はMIDI機器との接続状態を確認してください";

// Drives the panel as a user would: StartWith picks the devices, Rcv answers the request dialog,
// Tick or TickUntil takes what arrived, and Stop answers the save dialog. What went through is
// then checked on the panel, in the recorded boxes and dialogs, and in the files on disk.
class Receive : public ReceiveTest {
 protected:
  void SetUp() override {
    ::setenv("VELMORAX_MIDI_RATE", "0", 1);
    // The pace goes into the environment before the base fixture is set up, and TearDown removes
    // it after the base is down, so no later test in the same process inherits it.
    ReceiveTest::SetUp();
    // The synth outlives a single test, and one test overwrites a voice in it. Without the reset,
    // results would depend on the order in which tests run.
    vmx::midi::TheVirtualSynth().ResetBank();
  }
  void TearDown() override {
    ReceiveTest::TearDown();
    ::unsetenv("VELMORAX_MIDI_RATE");
  }
  // Sends bytes to the Loopback's output, which its input hears.
  void Loop(const Bytes& bytes) {
    // The length is passed as a short, so one call must stay within 32767 bytes; the longest here
    // is 600. A failed ASSERT leaves only this helper, and the calling test carries on.
    ASSERT_TRUE(Panel()->m_midi.SendExclusive(bytes.data(), static_cast<short>(bytes.size())))
        << Panel()->m_midi.m_status.text;
  }
};

// Joins the dumps of all voices in voice order, read from the synth at the moment of the call. Two
// calls therefore differ when a voice was changed between them.
Bytes SynthBank() {
  Bytes bank;
  for (int v = 0; v < vmx::midi::VirtualSynth::kVoices; ++v) {
    const Bytes d = vmx::midi::TheVirtualSynth().VoiceDump(v);
    bank.insert(bank.end(), d.begin(), d.end());
  }
  return bank;
}

// A full circle: the synth's bank is requested and saved, one voice is spoiled, SEND restores it
// from the saved file, and a second reception must give the same bytes again.
TEST_F(Receive, AllVoicesFromTheVirtualSynthAreSavedSentBackAndReceivedAgainByteForByte) {
  StartWith(kSynth, kSynth);
  const Bytes bank = SynthBank();
  ASSERT_EQ(bank.size(), 8704u);

  Rcv("Velmorax Virtual Synth", "All voices");
  EXPECT_TRUE(Receiving());
  EXPECT_EQ(Status(), kSentHint);
  // Timer 1 ticks every 500 ms while nothing has come and every 150 ms once bytes are arriving, as
  // the second check after TickUntil shows.
  EXPECT_EQ(vmx::win::TimerInterval(*Panel(), 1), 500u);
  // The receive file exists from RCV on, before the first byte. After a successful save it must be
  // gone.
  ASSERT_EQ(TempFiles().size(), 1u);
  TickUntil(static_cast<LONG>(bank.size()));
  EXPECT_EQ(vmx::win::TimerInterval(*Panel(), 1), 150u);
  EXPECT_EQ(Status(), Counted(8704));

  const std::string saved = dir + "/bank.syx";
  Stop(saved);
  EXPECT_FALSE(Receiving());
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(ReadAll(saved), bank);
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_TRUE(Boxes().empty());
  const vmx::FileDialogRequest asked{false, "blk", "", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                                     "Bulk Dump(*.blk)|*.blk|Bulk Dump(*.syx)|*.syx|Bulk Dump(*.dmp)|*.dmp|"
                                     "All Files(*.*)|*.*||", ""};
  // This has to be an ASSERT: the next check calls back() on the events, which is undefined for an
  // empty vector.
  ASSERT_EQ(FileDialogs(), 1);
  EXPECT_EQ(ui.events.back().dialog, asked);

  // Voice 0 overwritten on the instrument, then the saved bank sent back.
  Bytes other = {0xF0, 0x7D, 0x56, 0x00, 0x20, 0x00};
  const Bytes data(vmx::midi::VirtualSynth::kVoiceBytes, 0x11);
  other.insert(other.end(), data.begin(), data.end());
  // The checksum covers the voice bytes alone, not the six header bytes before them, and the F7
  // follows it.
  other.push_back(vmx::midi::VirtualSynth::Checksum(data));
  other.push_back(0xF7);
  vmx::midi::TheVirtualSynth().Receive(other);
  // Proves that the overwrite took effect. If the synth had ignored it, the bank would still match
  // after SEND even if nothing had been sent.
  ASSERT_NE(SynthBank(), bank);
  ui.QueueFileDialogAnswer(saved);
  vmx::win::Click(*Panel(), IDC_SEND);
  EXPECT_EQ(Status(), "送信が正常に終了しました");
  EXPECT_EQ(SynthBank(), bank);

  Rcv("Velmorax Virtual Synth", "All voices");
  TickUntil(static_cast<LONG>(bank.size()));
  const std::string again = dir + "/again.syx";
  Stop(again);
  EXPECT_EQ(ReadAll(again), bank);
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(Receive, WithoutARequestTheCountIsTheTotalSinceRcvShownOnlyOnceBytesArrive) {
  StartWith(kLoopback, kLoopback);
  Rcv(kUniversal, kRecordOnly);
  EXPECT_TRUE(Receiving());
  EXPECT_EQ(Status(), kStartHint);
  // A tick that finds no bytes must neither replace the hint with a count of zero nor speed up the
  // timer.
  Tick();
  EXPECT_EQ(Status(), kStartHint);
  EXPECT_EQ(vmx::win::TimerInterval(*Panel(), 1), 500u);

  Bytes dump;
  // Three messages of 10 bytes and two of 5. The total reaches 30 after the third, where the count
  // is checked midway, and ends at 40, so a count that started afresh for each message would fail.
  for (const Bytes& m : {Message(10, 1), Message(10, 2), Message(10, 3), Message(5, 4), Message(5, 5)}) {
    Loop(m);
    dump.insert(dump.end(), m.begin(), m.end());
    if (dump.size() == 30) {
      TickUntil(30);
      EXPECT_EQ(Status(), Counted(30));
    }
  }
  TickUntil(40);
  EXPECT_EQ(Status(), Counted(40));
  Stop(dir + "/five.syx");
  EXPECT_EQ(ReadAll(dir + "/five.syx"), dump);
}

TEST_F(Receive, OneTickTakesEveryCompletedBlockNotJustOne) {
  StartWith(kLoopback, kLoopback);
  Rcv(kUniversal, kRecordOnly);
  Bytes dump;
  // More short messages than the forty blocks queued for them.
  for (int i = 0; i < 100; ++i) {
    // The values run from 0 to 99, so each stays below 0x80 as a MIDI data byte must, and each
    // message differs, which makes a lost or swapped block show in the saved file.
    const Bytes m = Message(6, static_cast<BYTE>(i));
    dump.insert(dump.end(), m.begin(), m.end());
  }
  Loop(dump);  // the Loopback's input has it all once the send returns
  // One Tick on purpose, since TickUntil would go on ticking and hide a timer that takes one block
  // at a time. 100 messages of 6 bytes make the 600 expected.
  Tick();
  EXPECT_EQ(Panel()->m_lReceived, 600);
  Stop(dir + "/many.syx");
  EXPECT_EQ(ReadAll(dir + "/many.syx"), dump);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Receive, NothingReceivedOrTheSaveCancelledLeavesNoFile) {
  for (bool withBytes : {false, true}) {
    SCOPED_TRACE(withBytes ? "save cancelled" : "nothing received");
    // The panel is started in the first pass and used again in the second, so this also shows that
    // an empty reception leaves it ready for another.
    if (!Panel()) StartWith(kLoopback, kLoopback);
    ui.Clear();
    Rcv(kUniversal, kRecordOnly);
    if (withBytes) {
      Loop(Message(8, 1));
      TickUntil(8);
    }
    Stop(std::nullopt);
    EXPECT_FALSE(Receiving());
    EXPECT_EQ(Status(), "");
    // With no bytes STOP asks nothing. With bytes the dialog is opened and cancelled, and the
    // recording is then discarded without a box.
    EXPECT_EQ(FileDialogs(), withBytes ? 1 : 0);
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(Receive, ARecordingWhoseSaveFailedStaysAndTheNextRcvLeavesItAlone) {
  StartWith(kLoopback, kLoopback);
  Rcv(kUniversal, kRecordOnly);
  Loop(Message(8, 1));
  TickUntil(8);
  // The target folder does not exist, so the copy fails and the receive file becomes the only
  // place that holds the recording.
  Stop(dir + "/no such folder/first.syx");
  const std::vector<std::string> kept = TempFiles();
  ASSERT_EQ(kept.size(), 1u);
  // The failure, then where the recording is: its full path.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"コピー先：ファイルが見つかりません",
                                               app_msg::kSaveFailedKept.textJp + dir + "/" + kept[0]}));

  Rcv(kUniversal, kRecordOnly);
  Loop(Message(9, 2));
  TickUntil(9);
  Stop(dir + "/second.syx");
  EXPECT_EQ(ReadAll(dir + "/second.syx"), Message(9, 2));
  // The save dialog did not open in the folder the failed save named.
  std::vector<std::string> folders;
  for (const auto& e : ui.events)
    if (e.kind == Kind::FileDialog) folders.push_back(e.dialog.folder);
  ASSERT_FALSE(folders.empty());
  EXPECT_NE(folders.back(), dir + "/no such folder");
  // The second reception had to use another file name: the kept recording is still the only one
  // left and still holds the first message.
  EXPECT_EQ(TempFiles(), kept);
  EXPECT_EQ(ReadAll(dir + "/" + kept[0]), Message(8, 1));
}

// STOP saves the bytes held open since RCV: a receive file deleted or
// swapped for a link to someone else's file costs nothing and leaks nothing.
TEST_F(Receive, AReceiveFileDeletedOrSwappedForALinkStillSavesWhatArrived) {
  StartWith(kLoopback, kLoopback);
  const std::string secret = dir + "/secret";
  // The temporary stream is closed at the end of this statement, so the text is on disk before it
  // is read back.
  std::ofstream(secret) << "private";
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "swapped for a link" : "deleted");
    ui.Clear();
    Rcv(kUniversal, kRecordOnly);
    Loop(Message(8, 1));
    TickUntil(8);
    const std::string temp = Panel()->m_szTempName;
    // On POSIX, unlink removes only the name; the data lives on while the file is held open. The
    // panel must therefore save from what it holds and not open the name again.
    ASSERT_EQ(::unlink(temp.c_str()), 0);
    if (link) {
      ASSERT_EQ(::symlink(secret.c_str(), temp.c_str()), 0);
    }
    // Arrives after the name is gone or points elsewhere. Writing by name would create a new file
    // or change the linked one; the saved file must hold both messages, 8 + 6 = 14 bytes.
    Loop(Message(6, 2));
    TickUntil(14);
    Stop(dir + "/saved.syx");
    EXPECT_EQ(ReadAll(dir + "/saved.syx"), Concat(Message(8, 1), Message(6, 2)));
    EXPECT_EQ(Boxes(), std::vector<std::string>{app_msg::kReceiveFileGone.textJp});
    EXPECT_EQ(fs::is_symlink(temp), link);  // not ours: left where it is
    EXPECT_EQ(ReadAll(secret), Bytes({'p', 'r', 'i', 'v', 'a', 't', 'e'}));
    // Removes the link itself, not its target, before the next use of the folder. In the deleted
    // case there is nothing to remove, which is no error.
    fs::remove(temp);
  }
}

// The receive file's folder removed during the reception, and the save to a
// place that no longer exists either: the bytes go to the nearest folder
// left, and the box says where.
TEST_F(Receive, AFolderRemovedDuringTheReceptionLosesNoByte) {
  StartWith(kLoopback, kLoopback);
  const std::string folder = dir + "/dumps";
  fs::create_directory(folder);
  // Puts the receive file into a folder of its own, so that the folder can be removed while the
  // test's directory stays.
  Panel()->m_szTempName = folder + "/bk000001";
  Rcv(kUniversal, kRecordOnly);
  Loop(Message(8, 1));
  TickUntil(8);
  fs::remove_all(folder);
  Loop(Message(6, 2));
  TickUntil(14);
  // The save names the removed folder as well, so both the receive file's place and the chosen
  // target are gone. Three boxes follow: the lost receive file, the failed copy, and where the
  // bytes were kept.
  Stop(folder + "/saved.syx");
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], app_msg::kReceiveFileGone.textJp);
  EXPECT_EQ(boxes[1], "コピー先：ファイルが見つかりません");
  const std::string mark = "バイト）を ";
  const std::size_t at = boxes[2].find(mark);
  ASSERT_NE(at, std::string::npos) << boxes[2];
  // Cuts the path out of the box: it starts right after the mark and ends before the closing
  // words. Both positions are byte offsets into UTF-8 text, so they can be subtracted.
  const std::string kept = boxes[2].substr(at + mark.size(), boxes[2].rfind(" に残しました") - at - mark.size());
  EXPECT_EQ(fs::path(kept).parent_path(), fs::path(dir));
  EXPECT_EQ(ReadAll(kept), Concat(Message(8, 1), Message(6, 2)));
}

TEST_F(Receive, CancelInTheRequestDialogStartsNothing) {
  StartWith(kLoopback, kLoopback);
  vmx::win::ScopedModalHook hook([](CDialog& d) { vmx::win::Click(d, IDCANCEL); });
  vmx::win::Click(*Panel(), IDC_RCV);
  // Shows that the dialog did open and was cancelled. Without this, an RCV that did nothing would
  // pass the checks below.
  EXPECT_EQ(hook.Calls(), 1);
  EXPECT_FALSE(Receiving());
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Receive, WithoutBulkreqIniMessage22AndNothingStarts) {
  fs::remove(dir + "/bulkreq.ini");
  StartWith(kLoopback, kLoopback);
  vmx::win::ScopedModalHook hook([](CDialog&) { ADD_FAILURE() << "the request dialog opened"; });
  vmx::win::Click(*Panel(), IDC_RCV);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{request_dialog_msg::kNoRequestFile.textJp}));
  EXPECT_FALSE(Receiving());
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(Receive, AReceptionThatCannotStartOrARequestThatCannotBeSentLeavesThePanelIdle) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below can capture nothing and only change the
    // Faults they are given.
    void (*fault)(builtin::Faults&);
    const char* kind;
  } cases[] = {
      {"input blocks refused", [](builtin::Faults& f) { f.addBuffer.after = 0; }, kRecordOnly},
      {"request refused", [](builtin::Faults& f) { f.longMsg.after = 0; }, "Identity request"},
  };
  StartWith(kLoopback, kLoopback);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Clear();
    {
      builtin::Faults f;
      c.fault(f);
      // The faults last until the end of this block, so the RCV after it meets a working device.
      // With after set to 0 the first such call already fails.
      builtin::ScopedFaults faults(builtin::Device::Loopback, f);
      Rcv(kUniversal, c.kind);
    }
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(Receiving());
    EXPECT_TRUE(TempFiles().empty());
    // Nothing is left running: the next RCV works.
    Rcv(kUniversal, kRecordOnly);
    EXPECT_TRUE(Receiving());
    Stop(std::nullopt);
  }
}

// Every fault is told once, while the reception runs; STOP still offers what
// arrived, after a box that says so when the recording has a hole or ends
// inside a message.
TEST_F(Receive, FaultsAreToldOnceAndAnIncompleteRecordingIsSavedOnlyAfterSayingSo) {
  const Bytes a = Message(10, 1), b = Message(12, 2);
  // Four bytes with no F7: a message that has begun and never ends. The boxes about an incomplete
  // message give this count of 4, and the bytes are still saved.
  const Bytes open = {0xF0, 0x7D, 0x01, 0x02};
  const std::string gone = "MIDIデバイスとの接続が切れました。ケーブルと電源を確かめてください。";
  const std::string incomplete = app_msg::kReceiveIncomplete.textJp;
  struct Case {
    const char* what;
    std::function<void(vmx::test::RecordingMidi&)> during;
    std::vector<std::string> told;     // boxes while receiving
    std::vector<std::string> atStop;   // boxes STOP shows before the save dialog
    Bytes saved;
  } cases[] = {
      {"bytes lost",
       [&](vmx::test::RecordingMidi& m) {
         m.Feed(a);
         m.Input()->CountLost(5);
         m.Feed(b);
       },
       {midi_msg::WithCount(midi_msg::kBytesLost, 5).jp}, {incomplete}, Concat(a, b)},
      {"an overrun",
       [&](vmx::test::RecordingMidi& m) {
         m.Feed(a);
         m.Input()->CountOverrun();
         m.Feed(b);
       },
       {midi_msg::WithCount(midi_msg::kOverruns, 1).jp}, {incomplete}, Concat(a, b)},
      {"xruns",
       [&](vmx::test::RecordingMidi& m) {
         m.Feed(a);
         m.AddXruns(2);
         m.Feed(b);
       },
       {midi_msg::WithCount(midi_msg::kXruns, 2).jp}, {incomplete}, Concat(a, b)},
      {"port gone between messages",
       [&](vmx::test::RecordingMidi& m) {
         m.Feed(a);
         // The port goes after a whole message, so the recording has neither a hole nor an open
         // end, and STOP goes straight to the save dialog.
         m.Input()->Disconnect();
       },
       {midi_msg::kInputClosed.textJp}, {}, a},
      {"port gone inside a message",
       [&](vmx::test::RecordingMidi& m) {
         m.Feed(Concat(a, open));
         m.Input()->Disconnect();
       },
       {gone}, {midi_msg::WithCount(midi_msg::kIncompleteMessage, 4).jp}, Concat(a, open)},
      // The cut told at the stop is the one box: no second warning after it.
      {"a message cut by STOP", [&](vmx::test::RecordingMidi& m) { m.Feed(Concat(a, open)); }, {},
       {midi_msg::WithCount(midi_msg::kIncompleteMessage, 4).jp}, Concat(a, open)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made before StartWith so that the panel finds it as device 0. It is destroyed at the end of
    // the pass, after the panel and the app that use it.
    vmx::test::RecordingMidi backend;  // input 0 is the test's feeder
    StartWith(0, 0);
    Rcv(kUniversal, kRecordOnly);
    c.during(backend);
    // Twenty ticks for one fault: if each tick told it again, there would be up to twenty boxes
    // instead of one.
    for (int i = 0; i < 20; ++i) {
      Tick();
      std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(Boxes(), c.told);
    EXPECT_TRUE(Receiving());
    // Drops the boxes shown while receiving, so that those of STOP are compared on their own.
    ui.Clear();
    const std::string saved = dir + "/kept.syx";
    Stop(saved);
    EXPECT_EQ(Boxes(), c.atStop);
    ASSERT_FALSE(ui.events.empty());
    EXPECT_EQ(ui.events.back().kind, Kind::FileDialog);  // the boxes came before it
    EXPECT_EQ(ReadAll(saved), c.saved);
    EXPECT_TRUE(TempFiles().empty());
    fs::remove(saved);
    // Each case needs a fresh panel on a fresh backend, so the panel is shut down, the app
    // destroyed and pending events handled before the backend goes.
    Panel()->Shutdown();
    app.reset();
    vmx::win::ProcessEvents();
  }
}

TEST_F(Receive, AWriteFailureIsToldOnceAndWhatWasWrittenCanBeSaved) {
  vmx::test::RecordingMidi backend;
  StartWith(0, 0);
  Rcv(kUniversal, kRecordOnly);
  const Bytes a = Message(10, 1);
  {
    vmx::test::FileSizeLimit full(16);
    backend.Feed(a);
    TickUntil(10);
    // With room for 16 bytes, the first message takes 10, six bytes of this one still fit, and the
    // third finds no room. The file ends up with 16 bytes while the count stays at 10.
    backend.Feed(Message(10, 2));
    backend.Feed(Message(10, 3));
    for (int i = 0; i < 10; ++i) Tick();
  }
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"ディスクがいっぱいです"}));
  EXPECT_EQ(Panel()->m_lReceived, 10);  // blocks that missed the file are not counted
  ui.Clear();
  // Outside the block, so the limit is lifted and does not apply to the copy that the save makes.
  Stop(dir + "/written.syx");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{app_msg::kReceiveIncomplete.textJp}));
  // What fitted before the disk was full, the piece of the next message too.
  EXPECT_EQ(ReadAll(dir + "/written.syx"), Concat(a, {0xF0, 0x02, 0x02, 0x02, 0x02, 0x02}));
}

TEST_F(Receive, ClosingThePanelDuringReceptionRunsStopWithItsSaveDialog) {
  struct Case {
    const char* what;
    void (*close)(CControlPanel&);
  } cases[] = {
      {"Esc", [](CControlPanel& p) { vmx::win::PressKey(p, VK_ESCAPE); }},
      {"Close on the system menu", [](CControlPanel& p) { vmx::win::CloseWindow(p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartWith(kLoopback, kLoopback);
    Rcv(kUniversal, kRecordOnly);
    Loop(Message(12, 7));
    TickUntil(12);
    const std::string saved = dir + "/closing.syx";
    // Queued before closing, because the close itself runs STOP and opens the save dialog before
    // it returns.
    ui.QueueFileDialogAnswer(saved);
    c.close(*Panel());
    // The panel is gone once the save is done: closing was delayed by the dialog, not refused.
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_EQ(ReadAll(saved), Message(12, 7));
    EXPECT_TRUE(TempFiles().empty());
    fs::remove(saved);
    Exit();
    app.reset();
    vmx::win::ProcessEvents();
  }
}

TEST_F(Receive, SaveDialogOpensWhereSendChoseItsFileAndSendWhereTheSaveWent) {
  StartWith(kSynth, kSynth);
  fs::create_directories(dir + "/sent");
  fs::create_directories(dir + "/saved");
  const std::string voice = dir + "/sent/voice.syx";
  {
    const Bytes dump = vmx::midi::TheVirtualSynth().VoiceDump(3);
    std::ofstream(voice, std::ios::binary).write(reinterpret_cast<const char*>(dump.data()),
                                                 static_cast<std::streamsize>(dump.size()));
  }
  ui.QueueFileDialogAnswer(voice);
  vmx::win::Click(*Panel(), IDC_SEND);
  Rcv("Velmorax Virtual Synth", "All voices");
  TickUntil(8704);
  Stop(dir + "/saved/bank.syx");
  // The answer does not matter here, only the folder in which the dialog opens, so it is
  // cancelled.
  ui.QueueFileDialogAnswer(std::nullopt);
  vmx::win::Click(*Panel(), IDC_SEND);
  std::vector<std::pair<bool, std::string>> dialogs;  // open or save, and the folder
  for (const auto& e : ui.events)
    if (e.kind == Kind::FileDialog) dialogs.emplace_back(e.dialog.open, e.dialog.folder);
  // SEND and STOP share one folder: the first dialog has none, the save opens where the voice was
  // sent from, and the last SEND opens where the bank was saved.
  EXPECT_EQ(dialogs, (std::vector<std::pair<bool, std::string>>{
                         {true, ""}, {false, dir + "/sent"}, {true, dir + "/saved"}}));
}

}  // namespace
