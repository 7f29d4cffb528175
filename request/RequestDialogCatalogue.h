// The dump request dialog's table.
#pragma once

#include "status/StatusRecord.h"

namespace request_dialog_msg {
inline constexpr MessageRecord kSelectKind{20, 0x2000, "ダンプの種類を選択してください", "Select request message."};
inline constexpr MessageRecord kNoRequestFile{
    22, 0x2000, "BULKREQ.INIが見つかりません。インストールメディアからパスの設定されたディレクトリにコピーしてください",
    "BULKREQ.INI does not exist. Restore it from install media."};
}  // namespace request_dialog_msg
