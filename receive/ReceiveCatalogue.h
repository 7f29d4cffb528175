// The receive session's rows; "{}" stands for a value, in order.
#pragma once

#include "status/StatusRecord.h"

namespace receive_msg {
// A recording whose name or folder went away is copied to a place that exists.
inline constexpr MessageRecord kKeptElsewhere{
    1, 0x8000, "一時ファイルの名前またはフォルダがなくなったため、受信したデータ（{} バイト）を {} に残しました",
    "The temporary file's name or folder is gone; the {} bytes received are kept in {}"};
inline constexpr MessageRecord kNothingKept{
    2, 0x8000, "受信したデータ {} バイトを残せる場所がありません。データは失われました",
    "There is nowhere to keep the {} bytes received; they are lost."};
}  // namespace receive_msg
