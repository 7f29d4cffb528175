#include <gtest/gtest.h>

#include "status/AppCatalogue.h"
#include "status/StatusCatalogue.h"
#include "status/StatusRecord.h"
#include "framework/core/File.h"
#include "platform/UserServices.h"

namespace {

using vmx::RecordingServices;
using Events = std::vector<RecordingServices::Event>;

constexpr MessageRecord kEvenRow{4, 0x2000, "偶数の行", "Even row."};
constexpr MessageRecord kMciRow{26, 0x0000, "MCIのコールでエラーが発生しました", "Error occured in MCI call."};

TEST(StatusRecord, FreshStatusIsSuccessAndReportsNothing) {
  vmx::ScopedRecordingServices ui;
  StatusRecord s;
  EXPECT_TRUE(s.IsSuccess());
  EXPECT_EQ(s.text, "正常終了");
  EXPECT_TRUE(s.Report());
  EXPECT_TRUE(ui.events.empty());
}

TEST(StatusRecord, SuccessIsDecidedByOddIdAloneWhateverTheFlags) {
  struct Case {
    const char* name;
    MessageRecord row;
    bool success;
  } cases[] = {
      {"success row", kSuccessRecord, true},
      {"odd id 3 with module flags", app_msg::kSending, true},
      {"even id", kEvenRow, false},
      {"even id, flags with bit 0 set", {2, 0x0001, "x", "x"}, false},
  };
  for (const auto& c : cases) {
    StatusRecord s;
    s.Set(c.row);
    EXPECT_EQ(s.IsSuccess(), c.success) << c.name;
  }
}

TEST(StatusRecord, ReportOfFailureBeepsThenShowsJapaneseText) {
  vmx::ScopedRecordingServices ui;
  StatusRecord s;
  s.Set(kEvenRow);
  EXPECT_FALSE(s.Report());
  EXPECT_EQ(ui.events, (Events{RecordingServices::BeepEvent(MB_ICONEXCLAMATION),
                               RecordingServices::BoxEvent("偶数の行", MB_ICONEXCLAMATION)}));
}

TEST(StatusRecord, GivenTextReplacesTheRowsOwnText) {
  vmx::ScopedRecordingServices ui;
  StatusRecord s;
  s.Set(kMciRow, "ポートが切断されました");
  s.Report();
  EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"ポートが切断されました"});
}

TEST(StatusRecord, SetWithOwnScratchBufferAsText) {
  StatusRecord s;
  s.SetFileErrorText(CFileException(CFileException::fileNotFound, 0), false);
  s.Set(kEvenRow, s.fileErrorText.c_str());
  EXPECT_EQ(s.text, "ファイルが見つかりません");
}

TEST(StatusRecord, ShowRecordIconAndBeepFollowTheRowsClass) {
  vmx::ScopedRecordingServices ui;
  StatusRecord s;
  s.Set(kEvenRow);
  StatusRecord::ShowRecord(app_msg::kSent);
  StatusRecord::ShowRecord(app_msg::kPortNotSet);
  EXPECT_EQ(ui.events, (Events{RecordingServices::BeepEvent(MB_ICONASTERISK),
                               RecordingServices::BoxEvent("送信が正常に終了しました", MB_ICONINFORMATION),
                               RecordingServices::BeepEvent(MB_ICONEXCLAMATION),
                               RecordingServices::BoxEvent(app_msg::kPortNotSet.textJp, MB_ICONEXCLAMATION)}));
  EXPECT_EQ(s.record.id, 4) << "ShowRecord leaves the status alone";
}

TEST(StatusRecord, FileErrorBoxComesBeforeItsBeep) {
  vmx::ScopedRecordingServices ui;
  StatusRecord s;
  s.Set(kEvenRow);
  const TwinText t = s.SetFileErrorText(CFileException(CFileException::diskFull, 0), true);
  EXPECT_EQ(t.jp, "ディスクがいっぱいです");
  EXPECT_EQ(t.en, s.fileErrorTextEn);
  EXPECT_EQ(ui.events, (Events{RecordingServices::BoxEvent("ディスクがいっぱいです", MB_ICONEXCLAMATION),
                               RecordingServices::BeepEvent(MB_ICONEXCLAMATION)}));
  EXPECT_EQ(s.record.id, 4);
  EXPECT_EQ(s.text, "偶数の行");
}

TEST(StatusRecord, FileErrorTextByCause) {
  struct Case {
    int cause;
    const char* text;
  } cases[] = {
      {CFileException::none, "正常終了"},
      {CFileException::fileNotFound, "ファイルが見つかりません"},
      {CFileException::lockViolation, file_error_msg::kSharingViolation.textJp},
      {CFileException::endOfFile, "ファイルの終わりに達しました"},
      {15, file_error_msg::kGeneric.textJp},
      {-1, file_error_msg::kGeneric.textJp},
  };
  vmx::ScopedRecordingServices ui;
  for (const auto& c : cases) {
    StatusRecord s;
    EXPECT_EQ(s.SetFileErrorText(CFileException(c.cause, 0), false).jp, c.text) << "cause " << c.cause;
  }
  EXPECT_TRUE(ui.events.empty()) << "without the show flag nothing is displayed";
}

TEST(StatusRecord, CopyFromItselfKeepsStatus) {
  vmx::ScopedRecordingServices ui;
  StatusRecord s;
  s.Set(kEvenRow, "理由");
  EXPECT_FALSE(s.CopyFrom(s, nullptr, false));
  EXPECT_EQ(s.record.id, 4);
  EXPECT_EQ(s.text, "理由");
  EXPECT_TRUE(ui.events.empty());
}

TEST(StatusRecord, CopyFromWithReportTakesOverAndShows) {
  vmx::ScopedRecordingServices ui;
  StatusRecord source, target;
  source.Set(kEvenRow);
  EXPECT_FALSE(target.CopyFrom(source, nullptr, true));
  EXPECT_EQ(target.text, "偶数の行");
  EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"偶数の行"});
}

TEST(StatusRecord, LongTextIsCutAtCharacterBoundary) {
  std::string longText;
  for (int i = 0; i < 200; ++i) longText += "あ";
  StatusRecord s;
  s.Set(kEvenRow, longText);
  EXPECT_EQ(s.text.size(), StatusRecord::kTextChars * 3);
  EXPECT_EQ(s.text, longText.substr(0, StatusRecord::kTextChars * 3));
}

TEST(Catalogue, FileErrorRowsFollowCauseOrder) {
  const int ids[] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 32, 34};
  for (int cause = 0; cause <= 14; ++cause) {
    EXPECT_EQ(file_error_msg::ForCause(cause).id, ids[cause]) << "cause " << cause;
    EXPECT_EQ(file_error_msg::ForCause(cause).flags, 0x1000);
  }
}

}  // namespace
