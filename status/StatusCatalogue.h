// The file-error table: one row for each cause of a file exception, which
// SetFileErrorText turns into the text shown.
#pragma once

#include "status/StatusRecord.h"

namespace file_error_msg {
// The odd id is what makes this row count as success in StatusRecord::IsSuccessRow; every other
// row here has an even id.
inline constexpr MessageRecord kNone{1, 0x1000, "正常終了", "Success"};
// Cause 1, and also the row ForCause falls back to for a cause it does not know.
inline constexpr MessageRecord kGeneric{2, 0x1000, "ファイル関連のエラーですが、詳細なメッセージが定義されていません",
                                        "File related error was occured. No message is defined for this error."};
// The id is not the cause: this row is cause 2 but has id 4. Only the position in kByCause links
// the two.
inline constexpr MessageRecord kFileNotFound{4, 0x1000, "ファイルが見つかりません", "File not Found."};
inline constexpr MessageRecord kBadPath{6, 0x1000, "パスの指定がおかしいです", "Path specification error."};
inline constexpr MessageRecord kTooManyOpenFiles{8, 0x1000, "これ以上ファイルをオープンすることができません",
                                                 "Could not open any more files."};
// Ids repeat between tables: 10 is also kTempOpenError in app_msg, and only the flags differ.
inline constexpr MessageRecord kAccessDenied{10, 0x1000, "アクセスの禁止されたファイルです", "File is access denied."};
inline constexpr MessageRecord kInvalidFile{12, 0x1000, "ファイルハンドルの設定に誤りがあります",
                                            "Invalid file handle was specified."};
inline constexpr MessageRecord kRemoveCurrentDir{14, 0x1000, "作業中のディレクトリは削除できません",
                                                 "Could not delete current directory."};
inline constexpr MessageRecord kDirectoryFull{16, 0x1000, "ディレクトリがいっぱいです", "Directory full."};
inline constexpr MessageRecord kBadSeek{18, 0x1000, "ファイルをアクセスする際のポインターの設定が間違っています",
                                        "Inavalid file pointer was specified on accessing file."};
inline constexpr MessageRecord kHardIO{20, 0x1000, "ハードウェアのエラーです", "Hardware error on accessing file."};
// Has the same texts as kLockViolation; only the ids, 22 and 24, tell the two apart.
inline constexpr MessageRecord kSharingViolation{
    22, 0x1000, "SHARE.EXEがロードされていないか、ほかのアップリケーションが使用しています",
    "SHARE.EXE is not loaded or another application is using this file."};
inline constexpr MessageRecord kLockViolation{
    24, 0x1000, "SHARE.EXEがロードされていないか、ほかのアップリケーションが使用しています",
    "SHARE.EXE is not loaded or another application is using this file."};
// Cause 13 with id 32: the ids jump here from 24, so an id cannot be computed from a cause.
inline constexpr MessageRecord kDiskFull{32, 0x1000, "ディスクがいっぱいです", "Disk full."};
// Cause 14, the last one. A row added after it needs both an entry at the end of kByCause and a
// higher limit in ForCause.
inline constexpr MessageRecord kEndOfFile{34, 0x1000, "ファイルの終わりに達しました", "End of file was detected."};

// In cause order, 0 to 14.
inline constexpr const MessageRecord* kByCause[] = {
    &kNone,         &kGeneric,     &kFileNotFound, &kBadPath,          &kTooManyOpenFiles,
    &kAccessDenied, &kInvalidFile, &kRemoveCurrentDir, &kDirectoryFull, &kBadSeek,
    &kHardIO,       &kSharingViolation, &kLockViolation, &kDiskFull, &kEndOfFile,
};

// The row for a cause; a cause outside 0 to 14 gives the generic row.
const MessageRecord& ForCause(int cause);
}  // namespace file_error_msg
