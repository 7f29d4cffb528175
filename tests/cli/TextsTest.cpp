// Which language the terminal speaks, the English twins of what the windows
// would show, and the progress lines.
#include "cli/Texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "status/AppCatalogue.h"
#include "status/StatusCatalogue.h"
#include "cli/CliCatalogue.h"
#include "cli/Progress.h"
#include "files/FilesCatalogue.h"
#include "status/StatusFile.h"
#include "framework/core/File.h"
#include "midi/Midi.h"
#include "midi/MidiCatalogue.h"

namespace vmx::cli {
namespace {

// The first of the three values that is neither null nor empty decides alone: en_GB for messages
// gives English although the third says ja_JP. Only the language code ja picks Japanese; jp_JP, a
// country code in its place, falls back to English.
TEST(Texts, LocaleThatGovernsMessagesPicksTheLanguage) {
  struct Case {
    const char *all, *messages, *lang;
    Language expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, Language::English},
      {nullptr, nullptr, "ja_JP.UTF-8", Language::Japanese},
      {nullptr, "ja_JP.UTF-8", "C", Language::Japanese},
      {"C.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", Language::English},  // LC_ALL overrides the rest
      {"", "", "ja", Language::Japanese},                            // empty ones do not count
      {nullptr, "en_GB.UTF-8", "ja_JP.UTF-8", Language::English},
      {nullptr, nullptr, "jp_JP", Language::English},
  };
  // In a failure message a null value shows as "-" and an empty one as nothing, which tells the
  // two kinds of case apart.
  for (const Case& c : cases)
    EXPECT_EQ(LanguageFromLocale(c.all, c.messages, c.lang), c.expected)
        << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
}

// The arguments always come in one order, whatever the language; the text decides where each
// lands.
TEST(Texts, FormatFillsPlaceholdersInOrderOrByNumber) {
  EXPECT_EQ(Format(cli_msg::kSendProgress, Language::English, {"1", "2", "3 bytes/s", "4 s"}),
            "sent 1 of 2 bytes  3 bytes/s  4 s left");
  // The English puts the second argument, 200, before the first, PATCH NUMBER, so its placeholders
  // must go by number. The Japanese below names the same arguments in the order given.
  EXPECT_EQ(Format(cli_msg::kParamRange, Language::English, {"PATCH NUMBER", "200", "0", "127"}),
            "value 200 for parameter PATCH NUMBER is not a whole number from 0 to 127");
  EXPECT_EQ(Format(cli_msg::kParamRange, Language::Japanese, {"PATCH NUMBER", "200", "0", "127"}),
            "パラメータ PATCH NUMBER の値 200 が正しくありません（0〜127 の整数）");
  // With no arguments the text simply ends after the colon; no raw placeholder is printed.
  EXPECT_EQ(Format(cli_msg::kUnknownCommand, Language::English, {}), "unknown command: ");
}

// The English comes from the rows the text was made of, never from the Japanese
// text looked up again: each case is made the way the program makes it.
TEST(Texts, StatusTextIsTheWindowsTextOrItsEnglishTwin) {
  // make fills a fresh record, which is then read in both languages. A null ja leaves the Japanese
  // unchecked.
  struct Case {
    const char* name;
    std::function<void(StatusRecord&)> make;
    const char* ja;
    const char* en;
  } cases[] = {
      {"a row's own text", [](StatusRecord& s) { s.Set(app_msg::kTempRenameError); },
       app_msg::kTempRenameError.textJp, "Temporary file rename error."},
      {"a file-error text in place of the row's",
       [](StatusRecord& s) {
         // The inner call runs first, on the same record, and its result then replaces the row's
         // own text. The English twin has to survive both steps.
         s.Set(tempfile_msg::kFileOpen, s.SetFileErrorText(CFileException(CFileException::fileNotFound, ENOENT), false));
       },
       "ファイルが見つかりません", "File not Found."},
      {"a copy label and a file-error text, from the final save",
       [](StatusRecord& s) {
         // The source does not exist, so the copy fails on that side and the text gets the source
         // label. The status is copied out because the file object ends with this lambda.
         CStatusFile file;
         file.CopyFile("/nonexistent-target", "/nonexistent-source/x");
         s = file.m_status;
       },
       "コピー元：ファイルが見つかりません", "COPY SOURCE: File not Found."},
      {"the target label", [](StatusRecord& s) {
         // Three steps from the inside out: the file-error text, the label in front of it, then
         // the record. The English must be composed of both parts as well.
         s.Set(tempfile_msg::kFileAccess, Labelled(tempfile_msg::kCopyTargetLabel,
                                                   s.SetFileErrorText(CFileException(CFileException::diskFull, ENOSPC), false)));
       },
       "コピー先：ディスクがいっぱいです", "COPY TARGET: Disk full."},
      {"a driver's text, as a failed transfer gives it",
       [](StatusRecord& s) { s.Set(midi_msg::kMciError, CMidi::SetMidiErrorText(s, MIDIERR_DISCONNECTED)); },
       "MIDIデバイスとの接続が切れました。ケーブルと電源を確かめてください。",
       "The connection to the MIDI device was lost. Check the cable and the power."},
      {"a composed text with a count",
       [](StatusRecord& s) { s.Set(midi_msg::kBytesLost, midi_msg::WithCount(midi_msg::kBytesLost, 12)); },
       "受信中に12バイトのデータが失われました", "12 bytes were lost during reception."},
      {"a Japanese text given without its twin: the row's own English",
       [](StatusRecord& s) { s.Set(app_msg::kSent, "何か"); }, "何か", app_msg::kSent.textEn},
      {"a status taken over from another", [](StatusRecord& s) {
         // The other record is gone when the lambda returns, so the English checked below must be
         // held by s itself.
         StatusRecord other;
         other.Set(midi_msg::kXruns, midi_msg::WithCount(midi_msg::kXruns, 3));
         s.CopyFrom(other, nullptr, false);
       },
       nullptr, "The JACK server reported 3 xruns during the transfer; bytes may have been dropped."},
  };
  for (const Case& c : cases) {
    // A new record for each case, so that no text or twin left by the case before can satisfy this
    // one.
    StatusRecord s;
    c.make(s);
    if (c.ja) {
      EXPECT_EQ(StatusText(s, Language::Japanese), c.ja) << c.name;
    }
    EXPECT_EQ(StatusText(s, Language::English), c.en) << c.name;
  }
}

// For the first line, 3125 bytes in 1.0 s give 3125 bytes/s, and the 9375 bytes still to go take
// 3.0 s at that rate.
TEST(Progress, LinesCarryBytesRateAndTime) {
  EXPECT_EQ(SendProgressLine(3125, 12500, 1.0, Language::English), "sent 3125 of 12500 bytes  3125 bytes/s  3.0 s left");
  EXPECT_EQ(SendProgressLine(3125, 12500, 1.0, Language::Japanese), "送信 3125 / 12500 バイト  3125 バイト/秒  残り 3.0 秒");
  // Before a rate can be told, neither it nor the time left is guessed.
  EXPECT_EQ(SendProgressLine(0, 100, 0.0, Language::English), "sent 0 of 100 bytes  - bytes/s  - left");
  // The rate uses the second argument, 8704 / 2.0 = 4352, while the elapsed time is the third: 75
  // s is 1:15.
  EXPECT_EQ(ReceiveProgressLine(8704, 2.0, 75.0, Language::English), "received 8704 bytes  4352 bytes/s  1:15 elapsed");
  EXPECT_EQ(FormatDuration(42.4, Language::English), "42 s");
  // 3725 s is 3600 + 120 + 5, so an hour field appears and minutes and seconds are padded to two
  // digits.
  EXPECT_EQ(FormatDuration(3725, Language::English), "1:02:05");
}

// The clock is a variable the test sets, so the limit is checked without sleeping. With draws at 0
// and 0.2, the update at 0.05 falls within a tenth of a second of the first and leaves no trace.
TEST(Progress, LiveLineRedrawsInPlaceAtMostTenTimesASecond) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  double now = 0;
  {
    ProgressLine line(stream, true, [&] { return now; });
    line.Update([] { return std::string("a"); });
    now = 0.05;
    line.Update([] { return std::string("b"); });  // too soon: not drawn
    now = 0.2;
    line.Update([] { return std::string("c"); });
    line.Print("done");
  }
  // The memory stream sets text and size on a flush or close, so they are read only after this.
  std::fclose(stream);
  // Each draw returns to the line's start, writes, then erases to the end of the line, which
  // removes the rest of a longer earlier text. Print erases the live line before its own text and
  // a line break.
  EXPECT_EQ(std::string(text, size), "\ra\x1b[K\rc\x1b[K\r\x1b[Kdone\n");
  std::free(text);

  // Not a terminal: only what is printed.
  stream = open_memstream(&text, &size);
  {
    ProgressLine line(stream, false, [&] { return now; });
    line.Update([] { return std::string("a"); });
    line.Print("done");
  }
  std::fclose(stream);
  EXPECT_EQ(std::string(text, size), "done\n");
  std::free(text);
}

}  // namespace
}  // namespace vmx::cli
