// The dump inspection's own rows: what a message is, its checksum verdict,
// the framing faults, the summary. "{}" stands for a value filled in, in
// order; "{N}" for value N.
#pragma once

#include "status/StatusRecord.h"

namespace dump_msg {
// Framing faults.
inline constexpr MessageRecord kFaultOutside{2, 0x7000, "メッセージの外にあるバイト", "bytes outside any message"};
// These bytes lie between messages, so the row carries no values, unlike the two faults below that
// say where inside a message they struck.
inline constexpr MessageRecord kFaultStrayEnd{4, 0x7000, "F0 のない F7", "an F7 without its F0"};
// Both texts of a row are filled from one list of values, so the placeholders must keep the same
// order in both languages: here the byte, then its position.
inline constexpr MessageRecord kFaultStatusInside{6, 0x7000, "メッセージの中にステータスバイト {} があります（位置 {}）",
                                                  "status byte {} inside the message (at {})"};
inline constexpr MessageRecord kFaultNoEnd{8, 0x7000, "F7 のないメッセージ（位置 {} で途切れています）",
                                           "a message without its F7 (cut at {})"};

// Checksum verdicts; the last value is the rule.
inline constexpr MessageRecord kChecksumValid{11, 0x7000, "チェックサム正常（{}）", "checksum valid ({})"};
// Takes the found byte, the expected byte and the rule. If a sum rule's data adds up to 0A and the
// check byte is 70, the expected byte is 80 - 0A = 76.
inline constexpr MessageRecord kChecksumError{10, 0x7000, "チェックサム誤り {}、正しくは {}（{}）",
                                              "checksum error: {}, should be {} ({})"};
// RuleRow falls back to this row for Rule::None. A known maker's message whose length or byte
// count does not fit its family also ends here, not as a checksum error.
inline constexpr MessageRecord kNoChecksumRule{13, 0x7000, "チェックサムの規則なし", "no checksum rule"};

// The rules.
inline constexpr MessageRecord kRuleRoland{15, 0x7000, "ローランドのアドレス・データ和", "Roland address-and-data sum"};
// The sum starts at offset 6, after the two count bytes, so a wrong header is not a checksum
// error: the length test fails and no rule applies.
inline constexpr MessageRecord kRuleYamaha{17, 0x7000, "ヤマハのバルクダンプ 2の補数和", "Yamaha bulk two's-complement sum"};
// The XOR runs from 7E through the check byte. XorCheck takes the check byte out again by a second
// XOR to get the expected value.
inline constexpr MessageRecord kRuleTuning{19, 0x7000, "MIDIチューニング規格の XOR", "MIDI Tuning Standard XOR"};
inline constexpr MessageRecord kRuleSample{21, 0x7000, "サンプルダンプ規格の XOR", "Sample Dump Standard XOR"};
// The sum starts after the voice number, at offset 6, so model, device and voice number are not
// covered by it.
inline constexpr MessageRecord kRuleSynth{23, 0x7000, "Virtual Synth の和", "Virtual Synth sum"};

// Makers that are not firms.
inline constexpr MessageRecord kMakerUnknown{25, 0x7000, "不明なメーカー", "unknown maker"};
// ID 7D. The Virtual Synth's voice dumps use it, so a message under this maker can still have a
// checksum rule.
inline constexpr MessageRecord kMakerNonCommercial{27, 0x7000, "非営利用", "non-commercial"};
inline constexpr MessageRecord kMakerUniversalNonRealTime{29, 0x7000, "ユニバーサル・ノンリアルタイム",
                                                          "universal non-real-time"};
// CheckFor has no case for this ID, so these messages get no checksum verdict. Describe still
// reads their device and sub-IDs along with the non-real-time ones.
inline constexpr MessageRecord kMakerUniversalRealTime{31, 0x7000, "ユニバーサル・リアルタイム", "universal real-time"};
inline constexpr MessageRecord kMakerNone{33, 0x7000, "ID なし", "no ID"};
inline constexpr MessageRecord kMakerCut{35, 0x7000, "途切れた ID", "cut-off ID"};

// What a message is.
inline constexpr MessageRecord kWhatUnknown{37, 0x7000, "-", "-"};
// A wrapper: the first value is a text describing the message. Describe keeps the device apart
// from whatValues, as not every format defines one.
inline constexpr MessageRecord kWhatDevice{39, 0x7000, "{}、デバイス {}", "{}, device {}"};
// The model is the hex of the bytes from offset 3 up to the command, leading zeros included: F0 41
// 10 00 00 6A 12 ... gives "00 00 6A".
inline constexpr MessageRecord kWhatRolandDt1{41, 0x7000, "DT1 データセット（モデル {}）", "DT1 data set (model {})"};
// Chosen only when 6 or 8 bytes stand between the command and the check byte, an address and a
// size of equal width. At other lengths Describe leaves the row unset.
inline constexpr MessageRecord kWhatRolandRq1{43, 0x7000, "RQ1 データリクエスト（モデル {}）", "RQ1 data request (model {})"};
// The fallback for a bulk dump that no row below fits. The format is shown in hex, the count in
// decimal: 05 00 31 gives "05" and "49", and the whole message must then be 6 + 49 + 2 = 57 bytes.
inline constexpr MessageRecord kWhatYamahaBulk{45, 0x7000, "バルクダンプ フォーマット {}（データ {} バイト）",
                                               "bulk dump format {} ({} data bytes)"};
inline constexpr MessageRecord kWhatDx7Voice{47, 0x7000, "DX7 1音色", "DX7 single voice"};
// Needs format 09 and a count of 4096, sent as 20 00 because each count byte holds 7 bits: 20 hex
// shifted left by 7 is 4096.
inline constexpr MessageRecord kWhatDx7Bank{49, 0x7000, "DX7 32音色バンク", "DX7 32-voice bank"};
// The value is the ten bytes from offset 6 exactly as held. Fewer than ten data bytes, or a head
// too short to show them, falls back to the plain bulk row.
inline constexpr MessageRecord kWhatYamahaNamed{51, 0x7000, "バルクダンプ \"{}\"", "bulk dump \"{}\""};
// The dump counts voices from 0 and the text from 1: a voice byte of 00 is shown as voice 1.
inline constexpr MessageRecord kWhatSynthVoice{53, 0x7000, "Virtual Synth 音色 {} のダンプ", "Virtual Synth voice {} dump"};
// For sub-IDs that UniversalRow does not know. Shows both bytes, as in "08 01", or one when the
// head ends after the first.
inline constexpr MessageRecord kWhatSubIds{55, 0x7000, "サブID {}", "sub-ID {}"};
inline constexpr MessageRecord kWhatPacket{57, 0x7000, "{}、パケット {}", "{}, packet {}"};
// Describe picks this before it looks at the maker, so a message without a body has neither device
// nor check.
inline constexpr MessageRecord kWhatEmpty{59, 0x7000, "空のメッセージ", "empty message"};

// The lines of velmorax info and of the checks before a send or a save.
inline constexpr MessageRecord kMessageLine{61, 0x7000, "#{}  {}  {} バイト  {}  {}  {}", "#{}  {}  {} bytes  {}  {}  {}"};
inline constexpr MessageRecord kFaultLine{63, 0x7000, "エラー  {}  {} バイト  {}", "fault  {}  {} bytes  {}"};
inline constexpr MessageRecord kCountMessages{65, 0x7000, "メッセージ {} 個", "{} messages"};
// Japanese has no plural, so the count rows come in pairs that differ in the English text alone.
inline constexpr MessageRecord kCountMessage{67, 0x7000, "メッセージ {} 個", "{} message"};
inline constexpr MessageRecord kCountValid{69, 0x7000, "チェックサム正常 {} 個", "{} checksums valid"};
inline constexpr MessageRecord kCountValidOne{71, 0x7000, "チェックサム正常 {} 個", "{} checksum valid"};
inline constexpr MessageRecord kCountErrors{73, 0x7000, "チェックサム誤り {} 個", "{} checksum errors"};
inline constexpr MessageRecord kCountError{75, 0x7000, "チェックサム誤り {} 個", "{} checksum error"};
inline constexpr MessageRecord kCountFaults{77, 0x7000, "フレーミングエラー {} 個", "{} faults"};
inline constexpr MessageRecord kCountFault{79, 0x7000, "フレーミングエラー {} 個", "{} fault"};
// The separator is a row of its own because the Japanese comma takes no space after it and the
// English one does.
inline constexpr MessageRecord kListSeparator{81, 0x7000, "、", ", "};

// A recording whose bytes all arrived but do not hold up, as its status
// lines tell it (a box each in the windows).
inline constexpr MessageRecord kReceivedChecksums{
    82, 0x7000, "受信データのうち {} 個のメッセージのチェックサムが合いません（{}）。保存しても正しいダンプにはなりません",
    "Messages of the recording whose checksum fails: {} ({}). The saved file will not be a sound dump."};
inline constexpr MessageRecord kReceivedFraming{
    84, 0x7000, "受信データにフレーミングエラーが {} 個あります。最初のエラー: {}",
    "The recording has {} framing faults; the first: {}"};

// A dump file read before it is sent or looked into. Rows of the MIDI
// device's table (its ids and tags), kept here with the reader below it;
// midi_msg names them too.
inline constexpr MessageRecord kFileOpenError{18, 0x0000, "ファイルのオープンができませんでした", "File could not open."};
// For a ppoll, read or fstat that fails once the reading has begun. Failures before that, a
// directory or device among them, are open errors.
inline constexpr MessageRecord kFileAccessError{20, 0x0000, "ファイルのアクセスに失敗しました", "File access failure."};
// Load tests for this before F0, since the F0 test reads the first byte and needs one to be there.
inline constexpr MessageRecord kFileEmpty{22, 0x3000, "指定された送信ファイルは空ファイルです", "Specifed file is empty."};
// Set only while LoadOptions::requireF0 is on. With it on, a MIDI file or a hex text that starts
// with the digits "F0" is refused too, as its first byte is a character.
inline constexpr MessageRecord kFileNotF0{
    24, 0x3000, "指定されたファイルは、バルクダンプの開始を示すF0が先頭にありません",
    "Specified file is not starting with F0 which describes Start Of Exclusive."};
// Exactly 268,435,456 bytes still pass. A regular file is refused by its size before reading, a
// stream once its total goes over. The limit is spelled out in both texts, so it must change
// together with kMaxFileBytes.
inline constexpr MessageRecord kFileTooLarge{44, 0x3000, "送信ファイルが大きすぎます（256 MiB まで）",
                                             "The dump file is too large (256 MiB at most)."};
// For regular files only: the bytes read, the size and the modification time must all match what
// fstat gave at opening.
inline constexpr MessageRecord kFileChanged{
    46, 0x3000, "送信ファイルが読み込み中に変更されました。送信していません",
    "The dump file changed while it was being read; nothing was sent."};
inline constexpr MessageRecord kFileNoMemory{50, 0x3000, "送信ファイルを読み込むためのメモリーが足りません。送信していません",
                                             "Not enough memory to read the dump file; nothing was sent."};
inline constexpr MessageRecord kSmfNoSysEx{54, 0x3000, "MIDIファイルに送信するシステムエクスクルーシブメッセージがありません",
                                           "The MIDI file holds no System-Exclusive message to send."};
// Dump files of other forms, refused where they go wrong. The "what was
// expected" rows fill the last "{}".
inline constexpr MessageRecord kSmfMalformed{86, 0x7000, "MIDI ファイルが正しくありません。位置 {} には{}が必要です",
                                             "MIDI file: at offset {}, expected {}"};
// These rows are phrases, not sentences: the English must read on after "expected", the Japanese
// before "が必要です".
inline constexpr MessageRecord kSmfExpectHeader{87, 0x7000, "先頭の \"MThd\"", "\"MThd\" at the start"};
inline constexpr MessageRecord kSmfExpectHeaderLength{89, 0x7000, "6 バイト以上のヘッダー", "a header of at least 6 bytes"};
inline constexpr MessageRecord kSmfExpectFormat{91, 0x7000, "フォーマット 0、1 または 2", "format 0, 1 or 2"};
// With the top bit set, the high byte is the negated frame rate and the low byte the ticks per
// frame: E7 28 means 25 frames of 40 ticks.
inline constexpr MessageRecord kSmfExpectDivision{
    93, 0x7000, "0 より大きい分解能（SMPTE ではフレーム数 24、25、29、30 と 0 より大きいティック数）",
    "a division above 0 (SMPTE: 24, 25, 29 or 30 frames and ticks above 0)"};
inline constexpr MessageRecord kSmfExpectTrackChunk{95, 0x7000, "トラックのチャンク", "a track chunk"};
inline constexpr MessageRecord kSmfExpectChunkEnd{97, 0x7000, "チャンクの長さ分のバイト（ファイルが先に終わっています）",
                                                  "the chunk's bytes (the file ends first)"};
// Each byte gives 7 bits and its top bit says that another follows: 81 48 is 1 x 128 + 72 = 200.
inline constexpr MessageRecord kSmfExpectNumber{99, 0x7000, "トラック内の 4 バイトまでの可変長数",
                                                "a variable-length number of at most 4 bytes inside the track"};
// A data byte where an event should start repeats the last channel status, so it is an error when
// no such status is in force.
inline constexpr MessageRecord kSmfExpectStatus{101, 0x7000, "ステータスバイト（ランニングステータスがありません）",
                                                "a status byte (there is no running status)"};
// That leaves F0 and F7 for System Exclusive data and FF for meta events.
inline constexpr MessageRecord kSmfExpectEvent{103, 0x7000, "イベント（F1〜F6 と F8〜FE はファイルのイベントではありません）",
                                               "an event (F1-F6 and F8-FE are no events in a file)"};
// The 80 is hexadecimal: a byte with its top bit set would be a status byte.
inline constexpr MessageRecord kSmfExpectData{105, 0x7000, "トラック内に 80 未満のデータバイト",
                                              "a data byte below 80 inside the track"};
inline constexpr MessageRecord kSmfExpectEventBytes{107, 0x7000, "トラック内にイベントの長さ分のバイト",
                                                    "the event's bytes inside the track"};
// The bytes are microseconds per quarter note, high byte first: 07 A1 20 is 500,000, or 120 beats
// a minute.
inline constexpr MessageRecord kSmfExpectTempo{109, 0x7000, "3 バイトのテンポ", "three bytes of tempo"};

// HexErrorText fills in line, column and one of the rows below. "F0 4" on the first line stops at
// column 5, where the second digit is missing.
inline constexpr MessageRecord kHexMalformed{88, 0x7000, "16進テキストの {} 行 {} 桁目には{}が必要です",
                                             "hex text: line {}, column {}: expected {}"};
inline constexpr MessageRecord kHexExpectByte{111, 0x7000, "16進 2 桁のバイト（\"0x\" は付けても付けなくても可）",
                                              "a byte of two hex digits (with or without \"0x\")"};
// Used after a "0x" without a digit and after a lone first digit.
inline constexpr MessageRecord kHexExpectDigit{113, 0x7000, "バイトの 2 桁の16進数字", "the byte's two hex digits"};
// Bytes may not run together: "F043" is refused at column 3.
inline constexpr MessageRecord kHexExpectSeparator{115, 0x7000, "空白、コンマまたはコメント", "white space, a comma or a comment"};

// Messages picked by number ("3,5-7").
inline constexpr MessageRecord kSelectionBad{90, 0x7000, "メッセージの指定 \"{}\" の {} 文字目：{}",
                                             "message selection \"{}\", column {}: {}"};
inline constexpr MessageRecord kSelectionEmpty{117, 0x7000, "番号がありません", "no number given"};
inline constexpr MessageRecord kSelectionNotNumber{119, 0x7000, "番号と \"-\"、\",\" のほかは使えません",
                                                   "only numbers, '-' and ',' are allowed"};
inline constexpr MessageRecord kSelectionZero{121, 0x7000, "メッセージは 1 から数えます", "messages count from 1"};
inline constexpr MessageRecord kSelectionTooLarge{123, 0x7000, "番号が大きすぎます", "the number is too large"};
inline constexpr MessageRecord kSelectionReversed{125, 0x7000, "範囲の終わりが始まりより前です",
                                                  "the range ends before it begins"};
// A whole sentence rather than a reason for kSelectionBad: the number is well formed, but the file
// holds fewer messages.
inline constexpr MessageRecord kSelectionBeyond{92, 0x7000, "メッセージ {} はありません（ファイルのメッセージは {} 個）",
                                                "There is no message {} (messages in the file: {})."};
}  // namespace dump_msg
