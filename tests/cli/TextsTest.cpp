// Which language the terminal speaks, the English twins of what the windows
// would show, and the progress lines.
#include "cli/Texts.h"

#include <gtest/gtest.h>

#include "status/AppCatalogue.h"
#include "status/StatusCatalogue.h"
#include "cli/CliCatalogue.h"
#include "cli/Progress.h"
#include "files/FilesCatalogue.h"
#include "midi/Midi.h"
#include "midi/MidiCatalogue.h"

namespace vmx::cli {
namespace {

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
  for (const Case& c : cases)
    EXPECT_EQ(LanguageFromLocale(c.all, c.messages, c.lang), c.expected)
        << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
}

TEST(Texts, FormatFillsPlaceholdersInOrderOrByNumber) {
  EXPECT_EQ(Format(cli_msg::kSendProgress, Language::English, {"1", "2", "3 bytes/s", "4 s"}),
            "sent 1 of 2 bytes  3 bytes/s  4 s left");
  EXPECT_EQ(Format(cli_msg::kParamRange, Language::English, {"PATCH NUMBER", "200", "0", "127"}),
            "value 200 for parameter PATCH NUMBER is not a whole number from 0 to 127");
  EXPECT_EQ(Format(cli_msg::kParamRange, Language::Japanese, {"PATCH NUMBER", "200", "0", "127"}),
            "パラメータ PATCH NUMBER の値 200 が正しくありません（0〜127 の整数）");
  EXPECT_EQ(Format(cli_msg::kUnknownCommand, Language::English, {}), "unknown command: ");
}

TEST(Texts, StatusTextIsTheWindowsTextOrItsEnglishTwin) {
  StatusRecord plain;
  plain.Set(app_msg::kTempRenameError);
  EXPECT_EQ(StatusText(plain, Language::Japanese), app_msg::kTempRenameError.textJp);
  EXPECT_EQ(StatusText(plain, Language::English), "Temporary file rename error.");

  // A row set with a file-error text shows that text, in English its twin.
  StatusRecord opened;
  opened.Set(tempfile_msg::kFileOpen, file_error_msg::kFileNotFound.textJp);
  EXPECT_EQ(StatusText(opened, Language::Japanese), "ファイルが見つかりません");
  EXPECT_EQ(StatusText(opened, Language::English), "File not Found.");

  // A copy label and a file-error text, as the final save builds them.
  StatusRecord copy;
  copy.Set(tempfile_msg::kFileAccess, std::string("コピー先：") + file_error_msg::kDiskFull.textJp);
  EXPECT_EQ(StatusText(copy, Language::Japanese), "コピー先：ディスクがいっぱいです");
  EXPECT_EQ(StatusText(copy, Language::English), "COPY TARGET: Disk full.");
  copy.Set(tempfile_msg::kFileOpen, std::string("コピー元：") + file_error_msg::kFileNotFound.textJp);
  EXPECT_EQ(StatusText(copy, Language::English), "COPY SOURCE: File not Found.");

  // A driver's text, as a failed transfer gives it.
  StatusRecord gone;
  gone.Set(midi_msg::kMciError, CMidi::SetMidiErrorText(gone, MIDIERR_DISCONNECTED));
  EXPECT_EQ(StatusText(gone, Language::Japanese), "MIDIデバイスとの接続が切れました。ケーブルと電源を確かめてください。");
  EXPECT_EQ(StatusText(gone, Language::English),
            "The connection to the MIDI device was lost. Check the cable and the power.");

  // A text nobody has a twin for stays as it is.
  StatusRecord odd;
  odd.Set(app_msg::kSent, "何か");
  EXPECT_EQ(StatusText(odd, Language::English), "何か");
}

TEST(Progress, LinesCarryBytesRateAndTime) {
  EXPECT_EQ(SendProgressLine(3125, 12500, 1.0, Language::English), "sent 3125 of 12500 bytes  3125 bytes/s  3.0 s left");
  EXPECT_EQ(SendProgressLine(3125, 12500, 1.0, Language::Japanese), "送信 3125 / 12500 バイト  3125 バイト/秒  残り 3.0 秒");
  // Before a rate can be told, neither it nor the time left is guessed.
  EXPECT_EQ(SendProgressLine(0, 100, 0.0, Language::English), "sent 0 of 100 bytes  - bytes/s  - left");
  EXPECT_EQ(ReceiveProgressLine(8704, 2.0, 75.0, Language::English), "received 8704 bytes  4352 bytes/s  1:15 elapsed");
  EXPECT_EQ(FormatDuration(42.4, Language::English), "42 s");
  EXPECT_EQ(FormatDuration(3725, Language::English), "1:02:05");
}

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
  std::fclose(stream);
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
