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
// Messages of a recording that are not whole, besides its last one.
inline constexpr MessageRecord kCutShort{
    4, 0x8000, "{} 個のメッセージが F7 の前に次の F0 で途切れています（最初は受信データの {} バイト目から {} バイト）",
    "{} messages were cut short by the next F0 before their F7 (the first at byte {} of the recording, {} bytes)."};
inline constexpr MessageRecord kPartials{
    6, 0x8000,
    "F0 を受信していないメッセージの断片 {} 個（{} バイト）を捨てました（受信開始時に途中だったメッセージなど）。最初の断片は受信データの {} バイト目の位置です",
    "{} pieces of messages whose F0 was not received were dropped ({} bytes; a message under way when reception began, for one); the first at byte {} of the recording."};
}  // namespace receive_msg
