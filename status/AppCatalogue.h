// The application's table: the panel's and start-up's rows, which the
// terminal commands show too.
#pragma once

#include "status/StatusRecord.h"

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
// Shown before the save dialog when the receive file's name was deleted or
// taken over during the reception; what arrived is saved all the same.
inline constexpr MessageRecord kReceiveFileGone{
    22, 0x2000, "受信中に一時ファイルが削除されたか、別のファイルに置き換えられました。受信したデータはそのまま保存できます",
    "The temporary file was deleted or replaced during the reception; the bytes received can still be saved."};
// The settings file is there but cannot be read (or is over 1 MiB).
inline constexpr MessageRecord kSettingsUnreadable{
    24, 0x2000, "設定ファイルを読み込めないため、既定の設定で起動します。設定ファイルは変更しません",
    "The settings file cannot be read; the defaults are used and the file is left as it is."};
// A command ran out of memory and was ended there; the program goes on.
inline constexpr MessageRecord kNoMemory{
    28, 0x2000, "メモリーが足りないため、この操作を最後まで実行できませんでした。他のアプリケーションを終了させてから、もう一度実行してください",
    "Not enough memory to carry this command through; close other programs and try again."};
// The program was ended from outside during a reception (a logout, SIGTERM):
// the next start tells once where the unsaved recording is. The path follows.
inline constexpr MessageRecord kRecordingKept{
    5, 0x2000, "前回は受信中にプログラムが終了させられたため、受信データを保存せずに次の一時ファイルに残しました：",
    "The program was ended during a reception last time; the recording was not saved and is kept at: "};
// After a failed save: the recording stays under its own name; the full path
// follows, so that it can be found and saved by hand.
inline constexpr MessageRecord kSaveFailedKept{
    7, 0x2000, "受信データは保存されていません。次の一時ファイルに残っています：",
    "The recording was not saved; it is kept at: "};
inline constexpr MessageRecord kBadSendSetting{
    26, 0x2000, "設定ファイルの [Send] の値に使えないものがあります（Interval はミリ秒、Rate は毎秒のバイト数の整数）。その値は使いません",
    "A value under [Send] in the settings file is not a whole number in range (Interval in ms, Rate in bytes a second); it is not used."};
}  // namespace app_msg
