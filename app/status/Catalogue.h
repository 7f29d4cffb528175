// The file-error table and the application shell table.
#pragma once

#include "app/status/StatusRecord.h"

namespace files_error {
inline constexpr MessageRecord kNone{1, 0x1000, "正常終了", "Success"};
inline constexpr MessageRecord kGeneric{2, 0x1000, "ファイル関連のエラーですが、詳細なメッセージが定義されていません",
                                        "File related error was occured. No message is defined for this error."};
inline constexpr MessageRecord kFileNotFound{4, 0x1000, "ファイルが見つかりません", "File not Found."};
inline constexpr MessageRecord kBadPath{6, 0x1000, "パスの指定がおかしいです", "Path specification error."};
inline constexpr MessageRecord kTooManyOpenFiles{8, 0x1000, "これ以上ファイルをオープンすることができません",
                                                 "Could not open any more files."};
inline constexpr MessageRecord kAccessDenied{10, 0x1000, "アクセスの禁止されたファイルです", "File is access denied."};
inline constexpr MessageRecord kInvalidFile{12, 0x1000, "ファイルハンドルの設定に誤りがあります",
                                            "Invalid file handle was specified."};
inline constexpr MessageRecord kRemoveCurrentDir{14, 0x1000, "作業中のディレクトリは削除できません",
                                                 "Could not delete current directory."};
inline constexpr MessageRecord kDirectoryFull{16, 0x1000, "ディレクトリがいっぱいです", "Directory full."};
inline constexpr MessageRecord kBadSeek{18, 0x1000, "ファイルをアクセスする際のポインターの設定が間違っています",
                                        "Inavalid file pointer was specified on accessing file."};
inline constexpr MessageRecord kHardIO{20, 0x1000, "ハードウェアのエラーです", "Hardware error on accessing file."};
inline constexpr MessageRecord kSharingViolation{
    22, 0x1000, "SHARE.EXEがロードされていないか、ほかのアップリケーションが使用しています",
    "SHARE.EXE is not loaded or another application is using this file."};
inline constexpr MessageRecord kLockViolation{
    24, 0x1000, "SHARE.EXEがロードされていないか、ほかのアップリケーションが使用しています",
    "SHARE.EXE is not loaded or another application is using this file."};
inline constexpr MessageRecord kDiskFull{32, 0x1000, "ディスクがいっぱいです", "Disk full."};
inline constexpr MessageRecord kEndOfFile{34, 0x1000, "ファイルの終わりに達しました", "End of file was detected."};

// In cause order, 0 to 14.
inline constexpr const MessageRecord* kByCause[] = {
    &kNone,         &kGeneric,     &kFileNotFound, &kBadPath,          &kTooManyOpenFiles,
    &kAccessDenied, &kInvalidFile, &kRemoveCurrentDir, &kDirectoryFull, &kBadSeek,
    &kHardIO,       &kSharingViolation, &kLockViolation, &kDiskFull, &kEndOfFile,
};

// The row for a cause; a cause outside 0 to 14 gives the generic row.
const MessageRecord& ForCause(int cause);
}  // namespace files_error

namespace app_msg {
inline constexpr MessageRecord kPortNotSet{2, 0x2000, "ポートの設定がされていません。設定ボタンを押して設定してください",
                                           "MIDI port has not setup yet. Use port button to select."};
inline constexpr MessageRecord kSent{1, 0x2000, "送信が正常に終了しました", "Sent successfully."};
inline constexpr MessageRecord kSending{3, 0x2000, "送信中...", "Sending..."};
inline constexpr MessageRecord kTempOpenError{10, 0x2000, "受信用に一時的に使用するファイルのオープンができません",
                                              "Temporary file open error."};
inline constexpr MessageRecord kTempCloseError{12, 0x2000, "受信用に一時的に使用するファイルのクローズに失敗しました",
                                               "Temporary file close error."};
inline constexpr MessageRecord kTempRenameError{
    14, 0x2000, "受信用に一時的に作成されたファイルから指定されたファイル名へのリネームに失敗しました",
    "Temporary file rename error."};
inline constexpr MessageRecord kKeyboardNoMemory{
    16, 0x2000, "メモリが足りないため、キーボードを開けません。他のアプリケーションを終了させてから実行してください",
    "Out of memory."};
inline constexpr MessageRecord kKeyboardNoResource{
    18, 0x2000, "システムリソースが足りないため、キーボードを開けません。他のアプリケーションを終了させてから実行してください",
    "Not enough resource."};
// Shown before the save dialog when the recording has a hole or ends inside a message.
inline constexpr MessageRecord kReceiveIncomplete{
    20, 0x2000, "受信データは不完全です（データの欠落、または途中で切れたメッセージがあります）。保存しても完全なダンプにはなりません",
    "The recording is incomplete (bytes were lost or a message was cut short); the saved file will not be a whole dump."};
}  // namespace app_msg
