// The files module's tables: the temporary file's rows (the temporary name
// and the final save) and the file search's.
#pragma once

#include "status/StatusRecord.h"

namespace tempfile_msg {
inline constexpr MessageRecord kNoUniqueName{
    2, 0x2000, "一意なファイル名の生成に失敗したので、テンポラリファイルが作成できませんでした",
    "Temporary file could not be created. Failed to generate unique file name."};
inline constexpr MessageRecord kNoCurrentDir{4, 0x2000, "現在のディレクトリを調べようとしましたが失敗しました",
                                             "Failed to get current directory."};
// Labels only, never set as a status: they begin the text that names the failing side of a copy.
inline constexpr MessageRecord kCopySourceLabel{6, 0x2000, "コピー元：", "COPY SOURCE: "};
inline constexpr MessageRecord kCopyTargetLabel{8, 0x2000, "コピー先：", "COPY TARGET:"};
inline constexpr MessageRecord kFileOpen{18, 0x0000, "ファイルのオープンができませんでした", "File could not open."};
inline constexpr MessageRecord kFileAccess{20, 0x0000, "ファイルのアクセスに失敗しました", "File access failure."};
}  // namespace tempfile_msg

namespace filesearch_msg {
inline constexpr MessageRecord kNoCurrentDir{
    2, 0x2000, "検索ディレクトリが省略されたので、現在のディレクトリを調べようとしましたが失敗しました",
    "Failed to get current directory."};
inline constexpr MessageRecord kNoMemoryFiles{4, 0x2000, "検索したファイルを格納するメモリが足りません",
                                              "Not enough memory to store found files"};
inline constexpr MessageRecord kNoMemoryDirs{6, 0x2000, "検索したサブディレクトリを格納するメモリが足りません",
                                             "Not enough memory to store found sub directories"};
inline constexpr MessageRecord kTooManyDirs{
    8, 0x2000, "サブディレクトリが多すぎてサブディレクトリを調べるためのメモリが足りません",
    "Too many sub directories to store them in memory."};
}  // namespace filesearch_msg
