// The MIDI device object's catalogue rows. Rows with flags 0x3000 are the
// module's own; the three with 0x0000 share ids 18, 20 and 26 with three of
// them and are told apart by the flags.
#pragma once

#include <string>

#include "dump/DumpCatalogue.h"
#include "status/StatusRecord.h"

namespace midi_msg {
inline constexpr MessageRecord kOutNoDevice{
    2, 0x3000, "MIDI出力デバイスがオープンできません。Windowsが認識できるMIDI出力デバイスがありません",
    "MIDI device open error as output. No MIDI output device exist in this system."};
inline constexpr MessageRecord kOutBadDevice{
    4, 0x3000, "MIDI出力デバイスがオープンできません。存在しないMIDI出力デバイス番号が指定されました。",
    "MIDI device open error as output. Invalid device number specified."};
inline constexpr MessageRecord kOutAllocated{
    6, 0x3000, "MIDI出力デバイスがオープンできません。他のアプリケーションが使用している可能性があります",
    "MIDI device open error as output. Some other application might use it."};
inline constexpr MessageRecord kInNoDevice{
    8, 0x3000, "MIDI入力デバイスがオープンできません。Windowsが認識できるMIDI入力デバイスがありません",
    "MIDI device open error as input. No MIDI input device exists in this system."};
inline constexpr MessageRecord kInBadDevice{
    10, 0x3000, "MIDI入力デバイスがオープンできません。存在しないMIDI入力デバイス番号が指定されました。",
    "MIDI device open error as input. Invalid device number specified."};
inline constexpr MessageRecord kInAllocated{
    12, 0x3000, "MIDI入力デバイスがオープンできません。他のアプリケーションが使用している可能性があります",
    "MIDI device open error as input. Some other application might use it."};
inline constexpr MessageRecord kOutCapsFailed{14, 0x3000, "指定された出力デバイスのデバイス情報が取得できません",
                                              "Failed to get device infromation as output."};
inline constexpr MessageRecord kInCapsFailed{16, 0x3000, "指定された入力デバイスのデバイス情報が取得できません",
                                             "Failed to get device information as input."};
inline constexpr MessageRecord kSendNotOpen{
    18, 0x3000, "エクスクルーシブメッセージが送信できません。MIDI出力デバイスがオープンされていません",
    "Exclusive message will not be sent. MIDI device is not opened for output."};
inline constexpr MessageRecord kReceiveNotOpen{
    20, 0x3000, "エクスクルーシブメッセージが受信できません。MIDI入力デバイスがオープンされていません",
    "Exclusive message will not be received. MIDI device is not opened for input."};
inline constexpr const MessageRecord& kFileEmpty = dump_msg::kFileEmpty;
inline constexpr const MessageRecord& kFileNotF0 = dump_msg::kFileNotF0;
inline constexpr MessageRecord kShortNotOpen{
    26, 0x3000, "MIDIメッセージが送信できません。MIDI出力デバイスがオープンされていません",
    "MIDI message will not be sent. MIDI device is not opened for output."};
inline constexpr MessageRecord kBadChannel{28, 0x3000, "MIDIメッセージが送信できません。チャネル番号が範囲外です",
                                           "MIDI message will not be sent. Specified channel number is out of range."};
inline constexpr MessageRecord kBadData1{30, 0x3000, "MIDIメッセージが送信できません。データバイト１が範囲外です",
                                         "MIDI message will not be sent. First data byte is out of range."};
inline constexpr MessageRecord kBadData2{32, 0x3000, "MIDIメッセージが送信できません。データバイト２が範囲外です",
                                         "MIDI message will not be sent. Next data byte is out of range."};
inline constexpr MessageRecord kNoMemory{34, 0x3000,
                                         "MIDIエクスクルーシヴメッセージを送受信するためのメモリーが足りません。",
                                         "Not enough memory to send/receive MIDI exclusive message."};
// How a reception that was not whole ended; "{}" stands for the count.
inline constexpr MessageRecord kIncompleteMessage{
    36, 0x3000, "最後のエクスクルーシブメッセージが途中で切れています（F0から{}バイト）",
    "The last exclusive message is incomplete ({} bytes since its F0)."};
inline constexpr MessageRecord kBytesLost{38, 0x3000, "受信中に{}バイトのデータが失われました",
                                          "{} bytes were lost during reception."};
inline constexpr MessageRecord kOverruns{40, 0x3000, "受信中にオーバーランが少なくとも{}回起き、データが失われました",
                                         "At least {} overruns during reception, bytes lost."};
inline constexpr MessageRecord kXruns{
    42, 0x3000, "転送中にJACKサーバーがxrunを{}回報告しました。データが欠けている可能性があります",
    "The JACK server reported {} xruns during the transfer; bytes may have been dropped."};
// The row's texts with their "{}" replaced by n.
TwinText WithCount(const MessageRecord& row, unsigned long n);

// Set with the file-error text (fileErrorText) in place of their own.
// A dump file is read whole before it is sent; these bound and check that.
inline constexpr const MessageRecord& kFileTooLarge = dump_msg::kFileTooLarge;
inline constexpr const MessageRecord& kFileChanged = dump_msg::kFileChanged;
inline constexpr MessageRecord kFileChangedDuringSend{
    48, 0x3000, "送信ファイルが送信中に変更されました。送信したのは送信開始時の内容です",
    "The dump file changed during the send; what was sent is the file as it was when the send began."};
inline constexpr const MessageRecord& kFileNoMemory = dump_msg::kFileNoMemory;
// The input port went away while no message was under way: the peer closed
// it, as one does after its dump; no connection was lost.
inline constexpr MessageRecord kInputClosed{52, 0x3000, "MIDI入力ポートが閉じられました", "The MIDI input port closed."};
inline constexpr const MessageRecord& kFileOpenError = dump_msg::kFileOpenError;
inline constexpr const MessageRecord& kFileAccessError = dump_msg::kFileAccessError;
// Told while a call waits on the MIDI server (platform/midi/ServerWait.h);
// "{}" is the server's name.
inline constexpr MessageRecord kWaitingForServer{53, 0x3000, "JACKサーバー（{}）の応答を待っています…",
                                                 "Waiting for the JACK server ({})…"};
// kWaitingForServer's texts naming the server.
TwinText WaitingForServer(const std::string& server);
// Set with the MIDI system's error text (midiErrorText) in place of its own.
inline constexpr MessageRecord kMciError{26, 0x0000, "MCIのコールでエラーが発生しました", "Error occured in MCI call."};
}  // namespace midi_msg
