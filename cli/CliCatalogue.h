// The command line's own rows: usage errors, hints, progress and final lines.
// "{}" stands for a value filled in by Format, in order.
#pragma once

#include "status/StatusRecord.h"

namespace cli_msg {
// Usage errors (exit 2).
inline constexpr MessageRecord kUnknownCommand{2, 0x6000, "不明なコマンドです: {}", "unknown command: {}"};
// Takes the option name as MatchOption leaves it: "--foo" for "--foo=3", but the whole word for a
// flag given a value.
inline constexpr MessageRecord kUnknownOption{4, 0x6000, "不明なオプションです: {}", "unknown option: {}"};
// Shows the name as typed, "-o" or "--out", where kOptionTwice gets the long name whatever was
// typed.
inline constexpr MessageRecord kMissingValue{6, 0x6000, "オプション {} に値がありません", "option {} needs a value"};
// Option first, then the refused value. Run passes Format the first two values of a UsageError, so
// this row uses all there is. Despite the name it also serves --to, whose value is a word.
inline constexpr MessageRecord kBadNumber{8, 0x6000, "{} の値が正しくありません: {}", "invalid value for {}: {}"};
inline constexpr MessageRecord kNoFile{10, 0x6000, "ファイル名がありません", "no file given"};
inline constexpr MessageRecord kExtraArgument{12, 0x6000, "余分な引数があります: {}", "unexpected argument: {}"};
inline constexpr MessageRecord kBadRequestSpec{14, 0x6000, "--request には 機器名/種類 を指定してください: {}",
                                               "--request takes DEVICE/KIND: {}"};
inline constexpr MessageRecord kMissingDeviceKind{16, 0x6000, "機器名とダンプの種類を指定してください",
                                                  "give the DEVICE and the KIND"};
inline constexpr MessageRecord kParamMissing{18, 0x6000, "パラメータ {}（{}〜{}）の値がありません",
                                             "missing value for parameter {} ({} to {})"};
// Numbered placeholders, because the two languages mention the values in a different order. With 0
// the parameter, 1 the value, 2 and 3 the limits, a value 200 for P with limits 0 to 127 reads
// "value 200 for parameter P is not a whole number from 0 to 127".
inline constexpr MessageRecord kParamRange{20, 0x6000, "パラメータ {0} の値 {1} が正しくありません（{2}〜{3} の整数）",
                                           "value {1} for parameter {0} is not a whole number from {2} to {3}"};
inline constexpr MessageRecord kParamExtra{22, 0x6000, "このダンプリクエストのパラメータは {} 個です。余分な値があります: {}",
                                           "this request takes {} parameter values; unexpected value: {}"};
// No space before --help in either text: the topic brings its own. An empty topic gives "velmorax
// --help", "request " gives "velmorax request --help".
inline constexpr MessageRecord kSeeHelp{23, 0x6000, "詳しくは velmorax {}--help を見てください",
                                        "Try 'velmorax {}--help' for more information."};
// Used both for request with nothing after it and for a second word that names no subcommand, so
// the text must suit both.
inline constexpr MessageRecord kRequestSub{26, 0x6000, "request の後に list か build を指定してください",
                                           "request takes list or build"};
inline constexpr MessageRecord kParamWithoutRequest{28, 0x6000, "--param は --request と一緒に指定してください",
                                                    "--param needs --request"};
inline constexpr MessageRecord kConvertOperands{30, 0x6000, "変換元と変換先のファイルを指定してください",
                                                 "give the files IN and OUT"};
// Repeats the words ParseFileKind knows, in both languages; a kind added there has to be added
// here as well.
inline constexpr MessageRecord kConvertKind{
    32, 0x6000, "変換先の種類が名前からわかりません。--to raw、mid、hex のどれかを指定してください: {}",
    "cannot tell the kind of OUT from its name; give --to raw, mid or hex: {}"};
inline constexpr MessageRecord kConvertEachStdout{34, 0x6000, "--each では標準出力（-）に書けません",
                                                  "--each cannot write to standard output (-)"};
// The numbers at the head of the rows differ from one another but do not follow the order of the
// list: 24 stands after 34. Look through the whole list before giving a new row its number.
inline constexpr MessageRecord kOptionTwice{24, 0x6000, "オプション {} が二度指定されています", "option {} given twice"};

// Failures (exit 1) the windows have no row for.
inline constexpr MessageRecord kUnknownPort{40, 0x6000, "その名前のMIDI{}デバイスはありません: {}",
                                            "no MIDI {} device of that name: {}"};
// These two are bare words without a placeholder, fit for use inside another row: with "output"
// filled in, kUnknownPort reads "no MIDI output device of that name".
inline constexpr MessageRecord kOutWord{41, 0x6000, "出力", "output"};
inline constexpr MessageRecord kInWord{43, 0x6000, "入力", "input"};
inline constexpr MessageRecord kChooseOut{45, 0x6000, "出力ポートを -o で指定してください（一覧は velmorax ports）",
                                          "Choose an output port with -o N (velmorax ports lists them)."};
inline constexpr MessageRecord kChooseIn{47, 0x6000, "入力ポートを -i で指定してください（一覧は velmorax ports）",
                                         "Choose an input port with -i N (velmorax ports lists them)."};
inline constexpr MessageRecord kUnknownKind{42, 0x6000, "BULKREQ.INI内に、この機器のこの種類のダンプリクエストは定義されていません: {}",
                                            "No such request for this MIDI device in BULKREQ.INI: {}"};
inline constexpr MessageRecord kTargetExists{44, 0x6000, "ファイルが既にあります。上書きするには --force を指定してください: {}",
                                             "File exists; use --force to replace it: {}"};
inline constexpr MessageRecord kTargetIsDirectory{46, 0x6000, "保存先はディレクトリです: {}",
                                                  "The target is a directory: {}"};
inline constexpr MessageRecord kNothingReceived{48, 0x6000, "何も受信しませんでした", "Nothing was received."};
inline constexpr MessageRecord kLostBytes{50, 0x6000,
                                          "受信データのうち {} バイトが失われました。欠けのある受信データは {} に保存していません",
                                          "{} bytes were lost on the way in; the recording has a hole and was not saved as {}"};
inline constexpr MessageRecord kReceptionBroke{52, 0x6000, "受信が途中で失敗しました。受信データは {} に保存していません",
                                               "Reception failed part way; the recording was not saved as {}"};
// Of the rows that say a recording was not saved, this is the one that offers --force, so show it
// only where --force really changes the outcome.
inline constexpr MessageRecord kNotSavedUnsound{
    96, 0x6000, "受信データにチェックサム誤りかフレーミングエラーがあるため {} に保存していません（--force で保存します）",
    "The recording has checksum errors or framing faults and was not saved as {} (--force saves it)."};
inline constexpr MessageRecord kNotSavedAs{62, 0x6000, "受信データは {} に保存していません",
                                          "The recording was not saved as {}"};
// Tells of an end of reception that costs no data, so it must not stand in for kReceptionBroke,
// which says the recording was not saved.
inline constexpr MessageRecord kPortClosed{83, 0x6000,
                                           "MIDI入力ポートが閉じられました。それまでに受信したデータは揃っています",
                                           "The MIDI input port closed; everything received before it is complete."};
inline constexpr MessageRecord kInterrupted{54, 0x6000, "中断しました", "Interrupted."};
// Matches the second Ctrl-C that kStopping announces. It promises that nothing was saved, so it
// fits only where no target file has been written.
inline constexpr MessageRecord kAbandoned{56, 0x6000, "受信を破棄しました。何も保存していません",
                                          "Reception abandoned; nothing was saved."};
inline constexpr MessageRecord kTempLeft{58, 0x6000, "一時ファイルが残っています: {}", "The temporary file is left at: {}"};
inline constexpr MessageRecord kRecordingVanished{
    66, 0x6000, "受信中に一時ファイルが削除されました。受信したデータを保存します: {}",
    "The temporary file was deleted during the reception; saving the bytes received: {}"};
inline constexpr MessageRecord kRecordingReplaced{
    68, 0x6000, "受信中に一時ファイルが別のファイルに置き換えられました。受信したデータを保存します（置き換えたファイルには触れません）: {}",
    "The temporary file was replaced during the reception; saving the bytes received (the replacement is left alone): {}"};
inline constexpr MessageRecord kSettingsUnreadable{
    70, 0x6000, "設定ファイルを読み込めません（{}: {}）。既定値を使い、ファイルはそのままにします",
    "The settings file cannot be read ({}: {}); the defaults are used and the file is left as it is."};
// A lower-case clause with no full stop, which can stand as the reason in the brackets of
// kSettingsUnreadable.
inline constexpr MessageRecord kSettingsTooLarge{74, 0x6000, "1 MiB を超えています", "it is over 1 MiB"};
inline constexpr MessageRecord kAmbiguousPort{
    76, 0x6000, "{} ポート \"{}\" に当たるポートが複数あります。velmorax ports の番号か名前で指定してください",
    "More than one {} port is called \"{}\"; give its number or name from velmorax ports."};
// Section, key and value in that order: S, K and 70000 give "[S] K=70000". The limits are written
// into both texts.
inline constexpr MessageRecord kStoredPortOutOfRange{
    72, 0x6000, "設定ファイルの [{}] {}={} はポート番号ではありません（0～65535）。使いません",
    "The settings file's [{}] {}={} is not a port number (0 to 65535); it is not used."};
inline constexpr MessageRecord kNotSentAll{60, 0x6000, "送信を中止しました。送信済み {} / {} バイト",
                                           "Sending stopped after {} of {} bytes."};
// The value is the reason or reasons. Several rows after it are lower-case clauses that fit there,
// and kListSeparator can join two, as in "no /dev/snd/seq; no JACK server is running".
inline constexpr MessageRecord kSystemMidiUnreached{290, 0x6000, "システムのMIDIポートに接続できません: {}",
                                                    "No system MIDI ports could be reached: {}"};
inline constexpr MessageRecord kAlsaNoSequencer{292, 0x6000, "ALSAシーケンサーがありません（/dev/snd/seq がありません）",
                                                "the ALSA sequencer is not there (no /dev/snd/seq)"};
// Differs from the row above in that /dev/snd/seq is there but does not open; the reason goes in
// the brackets, for instance "permission denied".
inline constexpr MessageRecord kAlsaRefused{294, 0x6000, "ALSAシーケンサー（/dev/snd/seq）を開けません（{}）",
                                            "the ALSA sequencer (/dev/snd/seq) cannot be opened ({})"};
inline constexpr MessageRecord kJackNoServer{296, 0x6000, "JACKサーバーが動いていません", "no JACK server is running"};
inline constexpr MessageRecord kJackRefused{298, 0x6000, "JACKサーバーに接続できません", "the JACK server refused the connection"};
inline constexpr MessageRecord kNoPermission{300, 0x6000, "アクセス権がありません", "permission denied"};
inline constexpr MessageRecord kListSeparator{301, 0x6000, "、", "; "};
// Why a file could not be opened, where the file-error texts would mislead.
inline constexpr MessageRecord kIsFolder{302, 0x6000, "フォルダです", "is a folder"};
// Has no placeholder and no subject, so the caller must put the file's name in front, unlike the
// two rows below, which place the folder's name themselves.
inline constexpr MessageRecord kNotRegularFile{304, 0x6000, "通常のファイルではありません", "is not a regular file"};
inline constexpr MessageRecord kNoFolder{306, 0x6000, "フォルダ {} がありません", "the folder {} does not exist"};
inline constexpr MessageRecord kNotAFolder{308, 0x6000, "{} はフォルダではありません", "{} is not a folder"};
inline constexpr MessageRecord kSynthMemory{64, 0x6000, "Velmorax Virtual Synth の音色を保存できません: {}",
                                            "Could not keep the voices of the Velmorax Virtual Synth in: {}"};

// A dump with checksum errors or framing faults, told before it is sent.
inline constexpr MessageRecord kDumpWarning{90, 0x6000, "警告: {}: {}。そのまま送信します",
                                            "warning: {}: {}; sending it as it is"};
// Says that nothing was sent, which holds only if the check is done before the first byte goes
// out.
inline constexpr MessageRecord kDumpRefused{92, 0x6000, "{}: {}。--check のため何も送信しません",
                                            "{}: {}; nothing sent (--check)"};
inline constexpr MessageRecord kMoreProblems{94, 0x6000, "{}: ほかに {} 件あります", "{}: {} more"};

// The request dialog's message 22, which the terminal shows in the same case.
inline constexpr MessageRecord kNoRequestFile{
    78, 0x6000, "BULKREQ.INIが見つかりません。インストールメディアからパスの設定されたディレクトリにコピーしてください",
    "BULKREQ.INI does not exist. Restore it from install media."};

// Information.
inline constexpr MessageRecord kVersion{61, 0x6000, "velmorax {}", "velmorax {}"};
inline constexpr MessageRecord kStartDump{63, 0x6000, "MIDI機器側でバルクダンプ送信操作をしてください",
                                          "Start the bulk dump on the MIDI device."};
inline constexpr MessageRecord kRequestSent{65, 0x6000, "ダンプリクエストをMIDI機器に送信しました",
                                            "Dump request sent to the MIDI device."};
inline constexpr MessageRecord kStopHint{67, 0x6000, "受信が終了したら Ctrl-C を押してください",
                                         "Press Ctrl-C when the dump has arrived."};
inline constexpr MessageRecord kStopping{69, 0x6000, "受信を停止して保存します（もう一度 Ctrl-C で破棄）",
                                         "Stopping and saving (Ctrl-C again abandons)."};
// The last two values have no unit in the text and must bring their own, in the form kRate and
// kSeconds give: "sent 1024 of 4096 bytes  3125 bytes/s  1 s left".
inline constexpr MessageRecord kSendProgress{71, 0x6000, "送信 {} / {} バイト  {}  残り {}",
                                             "sent {} of {} bytes  {}  {} left"};
// Has no total and no time left, since the length of a dump still coming in is not known; the last
// value is the time gone by.
inline constexpr MessageRecord kReceiveProgress{73, 0x6000, "受信 {} バイト  {}  経過 {}",
                                                "received {} bytes  {}  {} elapsed"};
inline constexpr MessageRecord kSentLine{75, 0x6000, "送信が正常に終了しました: {}（{} バイト、{}、{}）",
                                         "Sent successfully: {} ({} bytes in {}, {})"};
// Bytes come before the file name here, while kSentLine has the name first, so the two rows can't
// share one list of arguments.
inline constexpr MessageRecord kSavedLine{77, 0x6000, "{} バイト受信し、{} に保存しました（{}、{}）",
                                          "Received {} bytes, saved to {} ({}, {})"};
inline constexpr MessageRecord kRate{79, 0x6000, "{} バイト/秒", "{} bytes/s"};
inline constexpr MessageRecord kSeconds{81, 0x6000, "{} 秒", "{} s"};

// A bad interval in the settings file is only reported and dropped, whereas an --interval that
// ParseSendInterval refuses ends the command with kBadNumber. The upper limit is ten minutes.
inline constexpr MessageRecord kBadSendInterval{
    208, 0x6000, "設定ファイルの [Send] Interval={} はミリ秒の数（0～600000）ではありません。使いません",
    "The settings file's [Send] Interval={} is not a number of milliseconds (0 to 600000); it is not used."};
// 0 is a valid rate and means unpaced, so it must not be reported with this row.
inline constexpr MessageRecord kBadSendRate{
    210, 0x6000, "設定ファイルの [Send] Rate={} は毎秒のバイト数（0 以上の整数）ではありません。使いません",
    "The settings file's [Send] Rate={} is not a number of bytes a second (a whole number, 0 or more); it is not used."};
// ParseArguments takes "-" as an operand as often as it comes, so "send - -" parses and the repeat
// has to be found later.
inline constexpr MessageRecord kStdinTwice{206, 0x6000, "標準入力（-）が二度以上指定されています。一度しか読めません",
                                           "standard input (-) is named more than once; it can be read only once"};

// Faults of the process's surroundings.
inline constexpr MessageRecord kStdoutClosed{200, 0x6000, "標準出力が閉じられているため、出力できませんでした",
                                             "standard output is closed; nothing could be printed"};
inline constexpr MessageRecord kStdoutFailed{202, 0x6000, "標準出力に書き込めませんでした: {}",
                                             "could not write to standard output: {}"};
inline constexpr MessageRecord kOutOfMemory{204, 0x6000, "メモリーが足りないため velmorax {} を続けられません",
                                            "not enough memory to go on with velmorax {}"};

// Asked for the windows (no command) where they cannot be had.
inline constexpr MessageRecord kNoWindows{
    212, 0x6000, "ウィンドウなしでビルドされています。端末のコマンドは使えます（velmorax --help）",
    "built without windows; the terminal commands work (velmorax --help)"};
// NoWindows gives the program and the cause made from errno, and returns 1, where kNoWindows goes
// with 2.
inline constexpr MessageRecord kWindowProgramFailed{
    214, 0x6000, "ウィンドウのプログラム {} を起動できません（{}）。端末のコマンドは使えます（velmorax --help）",
    "cannot start the window program {} ({}); the terminal commands work (velmorax --help)"};

// velmorax convert.
inline constexpr MessageRecord kConvertSameFile{310, 0x6000, "変換先が変換元と同じファイルです。上書きしません: {}",
                                                "OUT is the input file itself; it is not overwritten: {}"};
inline constexpr MessageRecord kConvertNoMessages{312, 0x6000, "書き出すメッセージがありません: {}",
                                                  "There is no message to write: {}"};
// velmorax info of a file that is not a raw dump.
inline constexpr MessageRecord kInfoMidiFile{
    315, 0x6000, "MIDI ファイル: 送信するメッセージを時刻順に並べたバイト列で、位置もその中のものです",
    "a MIDI file: its messages as they are sent, in time order, back to back; offsets count those bytes"};
// For the text "F0 43 F7" the byte F7 is at offset 2, although it stands at character 6.
inline constexpr MessageRecord kInfoHexText{317, 0x6000, "16進テキスト: 位置は読み取ったバイト列の中のものです",
                                            "hex text: offsets count the bytes it holds"};
}  // namespace cli_msg
