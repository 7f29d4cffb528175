// One reception's outcome, as both front ends get it: the faults it met, each
// told once with its line, and whether the recording is whole.
#include "receive/ReceiveSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "midi/MidiCatalogue.h"
#include "platform/midi/InputAssembler.h"
#include "platform/midi/MidiTesting.h"
#include "tests/support/Bytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RecordingMidi.h"
#include "tests/support/ScratchDir.h"

namespace {

using vmx::test::Bytes;
using vmx::test::Concat;
using vmx::test::Message;
using vmx::test::ReadAll;
using vmx::test::RecordingMidi;
using Kind = ReceiveFault::Kind;
namespace fs = std::filesystem;

// Each test gets an open input port fed by the backend, and a session that records from it into a
// scratch folder. Input goes in through Feed, faults through the Count calls, AddXruns and
// Disconnect; nothing reaches the session until it is polled.
class Session : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(midi.OpenIn(vmx::test::kRecorder), 0); }
  void TearDown() override {
    midi.CloseIn();
    vmx::midi::ResetMidiSystem();
  }
  // Polls until nothing more is waiting (and, after a disconnect, until the
  // port's end has been told).
  std::uint64_t Drain() {
    std::uint64_t total = 0;
    // The cap turns a port whose end is never told into a failed expectation instead of a hang.
    for (int polls = 0; polls < 1000; ++polls) {
      const CReceiveSession::Block b = session.Poll();
      total += b.bytes;
      // An empty poll alone is not the end: with the input no longer running, polling goes on
      // until the session has seen the port go. The null check must stay ahead of IsRunning().
      if (b.bytes == 0 && (session.PortEnded() || !backend.Input() || backend.Input()->IsRunning())) break;
    }
    return total;
  }
  std::vector<Kind> Kinds() const {
    std::vector<Kind> kinds;
    for (const ReceiveFault& f : session.Faults()) kinds.push_back(f.kind);
    return kinds;
  }

  // Members are destroyed in reverse order: the session goes before the CMidi it refers to, and
  // the folder goes last, after whatever recorded into it.
  vmx::test::ScratchDir dir;
  RecordingMidi backend;  // input 0 is the test's feeder
  CMidi midi;
  CReceiveSession session{midi};
};

// 10 and 12 bytes long. The offsets and sizes expected below rest on this: a piece after a starts
// at byte 10, and both together make 22.
const Bytes a = Message(10, 1), b = Message(12, 2);
// An F0 and three data bytes without F7, hence the "4 bytes since its F0" in the expected lines.
const Bytes open = {0xF0, 0x7D, 0x01, 0x02};
// Both lines belong to Kind::PortGone: this one is told when the port goes inside a message, the
// next when it goes between messages.
const std::string gone = "MIDIデバイスとの接続が切れました。ケーブルと電源を確かめてください。";
const std::string closed = "MIDI入力ポートが閉じられました";

// Only a port that went between messages leaves a recording that may be
// saved as whole; every hole or cut message damages it, also when the port
// closes afterwards.
TEST_F(Session, EachFaultDecidesTheVerdictOnce) {
  // The kinds and lines are compared in order, and that order is the session's own, not the one in
  // which the faults happened.
  struct Case {
    const char* what;
    std::function<void(RecordingMidi&)> during;
    ReceiveVerdict verdict;
    std::vector<Kind> kinds;
    std::vector<std::string> lines;  // as the windows show them
    Bytes recorded;
  } cases[] = {
      {"nothing wrong", [](RecordingMidi& m) { m.Feed(Concat(a, b)); }, ReceiveVerdict::Whole, {}, {}, Concat(a, b)},
      {"port closed between messages",
       [](RecordingMidi& m) {
         m.Feed(a);
         m.Input()->Disconnect();
       },
       ReceiveVerdict::ClosedBetweenMessages, {Kind::PortGone}, {closed}, a},
      {"port closed inside a message",
       [](RecordingMidi& m) {
         // One disconnect gives two faults, the port's and the cut message's. The four bytes of
         // the unfinished message stay in the recording.
         m.Feed(Concat(a, open));
         m.Input()->Disconnect();
       },
       ReceiveVerdict::Damaged, {Kind::PortGone, Kind::CutAtEnd},
       {gone, "最後のエクスクルーシブメッセージが途中で切れています（F0から4バイト）"}, Concat(a, open)},
      {"bytes lost, then the port closed between messages",
       [](RecordingMidi& m) {
         // The loss comes first here, yet PortGone leads the expected list. The message after the
         // loss is still recorded, so the file holds a and b although the verdict is Damaged.
         m.Feed(a);
         m.Input()->CountLost(5);
         m.Feed(b);
         m.Input()->Disconnect();
       },
       ReceiveVerdict::Damaged, {Kind::PortGone, Kind::LostBytes}, {closed, "受信中に5バイトのデータが失われました"},
       Concat(a, b)},
      {"xruns, then the peer closed between messages: closed, not a lost connection",
       [](RecordingMidi& m) {
         m.Feed(a);
         m.AddXruns(2);
         m.Feed(b);
         m.Input()->Disconnect();
       },
       ReceiveVerdict::Damaged, {Kind::PortGone, Kind::Xruns},
       {closed, "転送中にJACKサーバーがxrunを2回報告しました。データが欠けている可能性があります"}, Concat(a, b)},
      {"an overrun",
       [](RecordingMidi& m) {
         m.Feed(a);
         // An overrun carries no byte count, unlike CountLost, so its line can only say that at
         // least one happened.
         m.Input()->CountOverrun();
         m.Feed(b);
       },
       ReceiveVerdict::Damaged, {Kind::Overruns}, {"受信中にオーバーランが少なくとも1回起き、データが失われました"},
       Concat(a, b)},
      {"xruns",
       [](RecordingMidi& m) {
         m.Feed(a);
         m.AddXruns(2);
         m.Feed(b);
       },
       ReceiveVerdict::Damaged, {Kind::Xruns},
       {"転送中にJACKサーバーがxrunを2回報告しました。データが欠けている可能性があります"}, Concat(a, b)},
      {"a message cut short by the next F0, in the middle",
       [](RecordingMidi& m) { m.Feed(Concat(Concat(a, {0xF0, 0x01, 0x02, 0x03, 0xF0, 0x04, 0x05, 0xF7}), b)); },
       ReceiveVerdict::Damaged, {Kind::CutShort},
       {"1 個のメッセージが F7 の前に次の F0 で途切れています（最初は受信データの 10 バイト目から 4 バイト）"},
       Concat(Concat(a, {0xF0, 0x01, 0x02, 0x03, 0xF0, 0x04, 0x05, 0xF7}), b)},
      {"reception began inside a message",
       [](RecordingMidi& m) { m.Feed(Concat({0x11, 0x12, 0x13, 0xF7}, a)); },
       ReceiveVerdict::Damaged, {Kind::Partials},
       {"F0 を受信していないメッセージの断片 1 個（4 バイト）を捨てました（受信開始時に途中だったメッセージなど）。最初の断片は受信データの 0 バイト目の位置です"},
       a},
      {"a piece whose F0 went missing, later",
       [](RecordingMidi& m) { m.Feed(Concat(Concat(a, {0x05, 0x06, 0xF7}), b)); },
       ReceiveVerdict::Damaged, {Kind::Partials},
       {"F0 を受信していないメッセージの断片 1 個（3 バイト）を捨てました（受信開始時に途中だったメッセージなど）。最初の断片は受信データの 10 バイト目の位置です"},
       Concat(a, b)},
      {"channel messages in running status are no piece of a message",
       [](RecordingMidi& m) { m.Feed(Concat(Concat({0x90, 0x3C, 0x40, 0x3E, 0x40}, a), {0xB0, 0x07, 0x64})); },
       ReceiveVerdict::Whole, {}, {}, a},
      {"stopped inside a message", [](RecordingMidi& m) { m.Feed(Concat(a, open)); }, ReceiveVerdict::Damaged,
       {Kind::CutAtEnd}, {"最後のエクスクルーシブメッセージが途中で切れています（F0から4バイト）"}, Concat(a, open)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Opened anew for each case, since the one before may have disconnected the port. The session
    // is the same throughout, so a fault left over from an earlier case would show up in Kinds().
    ASSERT_NE(midi.OpenIn(vmx::test::kRecorder), 0);
    ASSERT_TRUE(session.StartIn(dir.Root().string())) << session.m_status.text;
    c.during(backend);
    Drain();
    // Stop comes before the checks: a message left open while the port stays connected counts as
    // cut only once reception has ended.
    session.Stop();
    EXPECT_EQ(session.Verdict(), c.verdict);
    EXPECT_EQ(session.Incomplete(), c.verdict == ReceiveVerdict::Damaged) << "each is a hole, not a content fault";
    EXPECT_EQ(Kinds(), c.kinds);
    std::vector<std::string> lines;
    // The first and only take of this reception, so it returns all its faults; Faults() above does
    // not use them up.
    for (const ReceiveFault& f : session.TakeNewFaults()) lines.push_back(f.status.text);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(ReadAll(session.Recording().Path()), c.recorded);
    // Must follow the comparison, which reads the file by its path.
    session.Recording().Discard();
  }
}

// The terminal prints the same lines in English.
TEST_F(Session, EachLineHasItsEnglishTwin) {
  ASSERT_TRUE(session.StartIn(dir.Root().string()));
  backend.Feed(a);
  backend.Input()->CountLost(5);
  backend.AddXruns(1);
  // Leaves a message open when the port goes, which brings in both the lost connection line and
  // the incomplete message line. Those two come first in the expected list, ahead of the loss and
  // the xrun that were counted earlier.
  backend.Feed(open);
  backend.Input()->Disconnect();
  Drain();
  session.Stop();
  std::vector<std::string> english;
  for (const ReceiveFault& f : session.Faults()) english.push_back(f.status.textEn);
  EXPECT_EQ(english, (std::vector<std::string>{"The connection to the MIDI device was lost. Check the cable and the power.",
                                               "The last exclusive message is incomplete (4 bytes since its F0).",
                                               "5 bytes were lost during reception.",
                                               "The JACK server reported 1 xruns during the transfer; bytes may have been dropped."}));
}

// A window tells each fault as soon as it is known, and once: a count that
// grows afterwards is not told again, a fault of another kind is.
TEST_F(Session, EachKindIsHandedOutOnceAsSoonAsItIsKnown) {
  ASSERT_TRUE(session.StartIn(dir.Root().string()));
  backend.Input()->CountLost(5);
  backend.Feed(a);
  Drain();
  std::vector<ReceiveFault> told = session.TakeNewFaults();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].kind, Kind::LostBytes);
  EXPECT_EQ(told[0].count, 5u);
  backend.Input()->CountLost(3);
  backend.Feed(b);
  Drain();
  EXPECT_TRUE(session.TakeNewFaults().empty());
  // The count goes on growing from 5 to 8 although nothing new is handed out, so a final report
  // can read the whole sum from Find.
  EXPECT_EQ(session.Find(Kind::LostBytes)->count, 8u);
  backend.Input()->CountOverrun();
  // No bytes were fed, but Drain polls at least once, and that one empty poll is enough to pick up
  // the overrun.
  Drain();
  told = session.TakeNewFaults();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].kind, Kind::Overruns);
}

// Blocks written together are handed over together, but never one the write
// did not get wholly into the file.
TEST_F(Session, APollCountsOnlyTheBlocksThatReachedTheFile) {
  ASSERT_TRUE(session.StartIn(dir.Root().string()));
  backend.Feed(Concat(Concat(a, b), a));
  std::vector<std::pair<DWORD, bool>> polls;
  {
    // The limit is 15 bytes: a takes 10, and b would end at 22, so only 5 of its 12 bytes fit. The
    // input is fed beforehand and all polls stay inside this scope, so the limit covers each
    // write.
    vmx::test::FileSizeLimit full(a.size() + 5);  // a, and part of b
    for (CReceiveSession::Block block = session.Poll(); block.bytes; block = session.Poll())
      polls.emplace_back(block.bytes, block.written);
  }
  // The last block is reported as unwritten too, since it follows the break in the file. Polls
  // still return the sizes of blocks that failed, and two failed blocks make a single WriteFailed.
  EXPECT_EQ(polls, (std::vector<std::pair<DWORD, bool>>{{10, true}, {12, false}, {10, false}}));
  EXPECT_EQ(Kinds(), std::vector<Kind>{Kind::WriteFailed});
}

TEST_F(Session, AStartThatFailsOrIsAbandonedLeavesNoRecording) {
  // Undoes the open from SetUp, so StartIn has no port to read and must fail without leaving a
  // file behind.
  midi.CloseIn();
  EXPECT_FALSE(session.StartIn(dir.Root().string()));
  EXPECT_EQ(session.m_status.record.id, midi_msg::kReceiveNotOpen.id);
  EXPECT_TRUE(fs::is_empty(dir.Root()));

  ASSERT_NE(midi.OpenIn(vmx::test::kRecorder), 0);
  ASSERT_TRUE(session.StartIn(dir.Root().string()));
  EXPECT_FALSE(fs::is_empty(dir.Root()));
  // Unlike Stop, after which the recording can still be read by its path, Abandon removes the
  // file.
  session.Abandon();
  EXPECT_FALSE(session.Running());
  EXPECT_TRUE(fs::is_empty(dir.Root()));
}

// A recording is never lost with its folder: while the file is open its bytes
// are copied to the nearest folder that still exists; when nothing can hold
// them, the line says how many bytes were lost.
TEST_F(Session, ARecordingWhoseFolderWentIsKeptInTheNearestFolderLeft) {
  // Points the state folder into the scratch folder, so a fallback copy cannot land in the user's
  // own home.
  vmx::test::ScopedEnv state("XDG_STATE_HOME", dir.Path("state").c_str());
  const fs::path folder = dir.Root() / "dumps";
  fs::create_directory(folder);
  ASSERT_TRUE(session.StartIn(folder.string()));
  const std::string own = session.Recording().Path();
  backend.Feed(a);
  Drain();
  // While the file still has its name, Keep returns that path and ignores the suggested one.
  EXPECT_EQ(session.Keep((folder / "voices.syx").string()).path, own) << "its own name: nothing to do";

  // Removes the file's name while the session has it open. On POSIX systems the data lives on
  // until the last descriptor is closed, so b can still be written and both messages copied out
  // later.
  fs::remove_all(folder);
  backend.Feed(b);
  Drain();
  session.Stop();
  KeptRecording kept = session.Keep((folder / "voices.syx").string());
  EXPECT_EQ(kept.name, CRecording::Name::Vanished);
  // The dumps folder is gone, so its parent is the nearest one left.
  EXPECT_EQ(fs::path(kept.path).parent_path(), dir.Root());
  EXPECT_EQ(ReadAll(kept.path), Concat(a, b));
  EXPECT_EQ(kept.line.jp, "一時ファイルの名前またはフォルダがなくなったため、受信したデータ（22 バイト）を " + kept.path +
                               " に残しました");
  // Clears away the first copy, so the listing at the end shows only what the failed attempt
  // leaves.
  fs::remove(kept.path);

  {
    // With a limit of 0 no file can take a byte, so copying fails in each folder tried. The
    // session still has its 22 bytes from before, which is why Keep can be asked a second time.
    vmx::test::FileSizeLimit full(0);
    kept = session.Keep((folder / "voices.syx").string());
  }
  EXPECT_TRUE(kept.path.empty());
  // The path is empty, so the reason and the line are all a user gets: one names the full disk,
  // the other the number of bytes lost.
  EXPECT_EQ(kept.why.text, "コピー先：ディスクがいっぱいです");
  EXPECT_EQ(kept.line.en, "There is nowhere to keep the 22 bytes received; they are lost.");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.Root())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"state"}) << "no part of a copy is left";
  // The failed attempt got as far as creating this folder under the redirected state home, open to
  // its owner alone.
  EXPECT_EQ(fs::status(dir.Path("state/velmorax")).permissions(), fs::perms::owner_all);
}

}  // namespace
