// The request-file table: rows of the bulkreq.ini reader and the request builder.
#pragma once

#include "status/StatusRecord.h"

namespace request_msg {
inline constexpr MessageRecord kOpenFailed{18, 0x0000, "ファイルのオープンができませんでした", "File could not open."};
// The file is too large for the memory there is; nothing of it is used.
inline constexpr MessageRecord kNoMemory{24, 0x2000, "BULKREQ.INIを読み込むためのメモリーが足りません",
                                         "Not enough memory to read BULKREQ.INI."};
inline constexpr MessageRecord kNoDefinition{2, 0x2000, "BULKREQ.INI内に、この機器のダンプリクエストが定義されていません",
                                             "No request definition for this MIDI device in BULKREQ.INI"};
inline constexpr MessageRecord kNoTerminator{
    8, 0x2000, "BULKREQ.INI内のリクエスト定義に、リクエスト定義の行の終わりを示す ; がありません",
    "Could not find a line terminator ; for the request definition in BULKREQ.INI."};
inline constexpr MessageRecord kNoParamKey{
    4, 0x2000,
    "BULKREQ.INI内のリクエストメッセージに P が定義されていますが、Pn: の設定がありません。区切り文字などもチェックしてください。",
    "P is defined in a request message in BULKREQ.INI but there's no related Pn: definition."};
inline constexpr MessageRecord kNoRangeDelimiter{12, 0x2000,
                                                 "BULKREQ.INI内のリクエスト定義のパラメータ部に値範囲を示す - がありません。",
                                                 "No delimiter - for parameter range in BULKREQ.INI."};
inline constexpr MessageRecord kNoLabel{
    10, 0x2000, "BULKREQ.INI内のリクエスト定義のパラメータ部にラベルがないか、ラベルの区切り文字が間違っています",
    "No parameter label found in BULKREQ.INI or delimiter is illegal."};
inline constexpr MessageRecord kNoLabelEnd{
    14, 0x2000, "BULKREQ.INI内のリクエスト定義のパラメータ部にラベル終了の ; がないか、ラベルの区切り文字が間違っています",
    "No parameter label found in BULKREQ.INI or delimiter is illegal."};
// A request holds 40 bytes; a longer definition is refused rather than cut.
// Ids 20 and 22 are the request dialog's.
inline constexpr MessageRecord kTooLong{
    16, 0x2000, "BULKREQ.INI内のリクエスト定義が長すぎます。リクエストメッセージは40バイトまでです",
    "Request definition in BULKREQ.INI is too long. A request message holds at most 40 bytes."};
// A range that a parameter value could never satisfy, or that would wrap.
// The first '-' of a range is its separator, so no minimum is negative.
inline constexpr MessageRecord kBadRange{
    6, 0x2000,
    "BULKREQ.INI内のリクエスト定義のパラメータ部の値範囲が正しくありません。最小値は0から32767まで、最大値は最小値から32767までにしてください",
    "Parameter range in BULKREQ.INI is illegal. The minimum lies from 0 to 32767, the maximum from the minimum to 32767."};
}  // namespace request_msg
