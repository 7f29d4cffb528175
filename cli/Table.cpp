#include "cli/Table.h"

namespace vmx::cli {

namespace {

constexpr OptionSpec kHelp{Opt::Help, "--help", 'h', ValueKind::None, {}};
constexpr OptionSpec kVersion{Opt::Version, "--version", 0, ValueKind::None, {}};
constexpr OptionSpec kOut{Opt::Out, "--out", 'o', ValueKind::OutPort, {"N", "N"}};
constexpr OptionSpec kIn{Opt::In, "--in", 'i', ValueKind::InPort, {"N", "N"}};
constexpr OptionSpec kInterval{Opt::Interval, "--interval", 0, ValueKind::Number, {"MS", "MS"}};
constexpr OptionSpec kRate{Opt::Rate, "--rate", 0, ValueKind::Number, {"BYTES", "バイト数"}};
constexpr OptionSpec kRequest{Opt::Request, "--request", 0, ValueKind::Request, {"DEVICE/KIND", "機器名/種類"}};
constexpr OptionSpec kParam{Opt::Param, "--param", 0, ValueKind::Number, {"VALUE", "値"}, true};
constexpr OptionSpec kIdle{Opt::Idle, "--idle", 0, ValueKind::Number, {"SECONDS", "秒"}};
constexpr OptionSpec kTimeout{Opt::Timeout, "--timeout", 0, ValueKind::Number, {"SECONDS", "秒"}};
constexpr OptionSpec kForce{Opt::Force, "--force", 'f', ValueKind::None, {}};
constexpr OptionSpec kFile{Opt::File, "--file", 0, ValueKind::IniFile, {"PATH", "パス"}};
constexpr OptionSpec kCheck{Opt::Check, "--check", 0, ValueKind::None, {}};
constexpr OptionSpec kNames{Opt::Names, "--names", 0, ValueKind::None, {}};
constexpr OptionSpec kJson{Opt::Json, "--json", 0, ValueKind::None, {}};
constexpr OptionSpec kOnly{Opt::Only, "--only", 0, ValueKind::Selection, {"LIST", "番号"}};
constexpr OptionSpec kTo{Opt::To, "--to", 0, ValueKind::FileKind, {"KIND", "種類"}};
constexpr OptionSpec kEach{Opt::Each, "--each", 0, ValueKind::None, {}};

constexpr OptionRow kHelpRow{kHelp, {"this text", "この説明"}};

constexpr Words kPortNote{
    "N is a device number as 'velmorax ports' shows it, or the device's name; the\n"
    "system's full name of a port (JACK client:port, an ALSA address such as 24:0\n"
    "or client:port) works too when it names one port only.\n",
    "N は velmorax ports が表示するデバイス番号、またはデバイスの名前です。\n"
    "ポートが一つに決まるならシステムでの完全な名前（JACK の client:port、ALSA\n"
    "の 24:0 のようなアドレスや client:port）も使えます。\n"};

constexpr Words kIniFileHelp{"read this file instead of the bulkreq.ini found",
                             "見つかった bulkreq.ini の代わりにこのファイルを読む"};

}  // namespace

const std::vector<CommandRow>& CommandRows() {
  static const std::vector<CommandRow> rows = {
      {"ports",
       Command::Ports,
       {},
       OperandKind::None,
       {"list the MIDI ports and their numbers", "MIDIポートとその番号を一覧表示"},
       {"Lists every MIDI output as 'out N NAME', then every input as 'in N NAME', in\n"
        "the numbering of the port dialog: the system's ports, then the built-in\n"
        "devices \"Velmorax Loopback\" and \"Velmorax Virtual Synth\". A system MIDI that\n"
        "cannot be reached (no /dev/snd/seq, no JACK server) is named on standard error;\n"
        "a JACK server that does not answer within VELMORAX_JACK_TIMEOUT seconds\n"
        "(default 10) is named there too, and the command fails.\n",
        "すべてのMIDI出力を「out 番号 名前」、続いてすべての入力を「in 番号 名前」の\n"
        "形で、ポート設定ダイアログと同じ番号で表示します。システムのポートの後に\n"
        "内蔵デバイス \"Velmorax Loopback\" と \"Velmorax Virtual Synth\" が続きます。\n"
        "接続できないシステムの MIDI（/dev/snd/seq がない、JACK サーバーが動いていない）\n"
        "は標準エラー出力に示します。VELMORAX_JACK_TIMEOUT 秒（既定 10）以内に応答しない\n"
        "JACK サーバーもそこに示し、コマンドは失敗します。\n"},
       {kHelpRow}},
      {"send",
       Command::Send,
       {"FILE...", "ファイル..."},
       OperandKind::SendFiles,
       {"send dump files to a MIDI output", "ダンプファイルをMIDI出力へ送信"},
       {"Sends each dump file (System-Exclusive messages, the first byte F0) to the\n"
        "MIDI output, in order, as the SEND button does. A Standard MIDI File (told by\n"
        "its \"MThd\" header) sends its System-Exclusive messages in time order, each\n"
        "after the gap its times give (never faster than the pace); hex text (\"F0 43\n"
        "00 ... F7\") sends its bytes. Every file is read whole and checked before the\n"
        "first byte goes out; FILE may be - (standard input), a pipe or a FIFO. Ctrl-C\n"
        "lets the message under way finish; a second Ctrl-C stops at once and ends the\n"
        "message with F7.\n",
        "ダンプファイル（システムエクスクルーシブメッセージ、先頭は F0）を順にMIDI出力へ\n"
        "送信します（送信ボタンと同じ動作）。スタンダードMIDIファイル（\"MThd\" で\n"
        "始まるもの）はシステムエクスクルーシブメッセージを時刻の順に、時刻の\n"
        "間隔をあけて送ります（送信の速さより速くはなりません）。16進テキスト\n"
        "（\"F0 43 00 ... F7\"）はそのバイト列を送ります。最初のバイトを送る前に\n"
        "すべてのファイルを読み込んで検査します。ファイルには - （標準入力）、\n"
        "パイプ、FIFO も使えます。Ctrl-C で送信中のメッセージを送り終えてから止め、\n"
        "もう一度 Ctrl-C を押すとすぐに止めて F7 を送ります。\n"},
       {{kOut, {"the output (default: \"Out\" of the settings file)", "出力（既定: 設定ファイルの \"Out\"）"}},
        {kInterval,
         {"wait MS milliseconds after each message (each F7), for\n"
          "instruments that drop messages sent back to back\n"
          "(default: [Send] Interval of the settings file, else 0)",
          "各メッセージ（各 F7）の後に MS ミリ秒待つ。続けて送ると\n"
          "取りこぼす機器のため（既定: 設定ファイルの [Send]\n"
          "Interval、なければ 0）"}},
        {kRate,
         {"send BYTES bytes a second, 0 as fast as the port takes them\n"
          "(default: [Send] Rate of the settings file, else the MIDI\n"
          "cable's 3125)",
          "毎秒 バイト数 の速さで送る。0 はポートが受け取れるだけ\n"
          "速く（既定: 設定ファイルの [Send] Rate、なければ MIDI\n"
          "ケーブルと同じ 3125）"}},
        {kCheck,
         {"send nothing when a file has a checksum error or a\n"
          "framing fault (without it they are told, then sent)",
          "チェックサム誤りかフレーミングエラーのあるファイルが\n"
          "あれば何も送信しない（指定しなければ警告してから送信）"}},
        {kOnly,
         {"send only these messages of each file, numbered from 1\n"
          "as 'velmorax info' numbers them: 3,5-7 (9- : the ninth\n"
          "to the last)",
          "各ファイルのこの番号のメッセージだけを送る。番号は\n"
          "velmorax info と同じく 1 から: 3,5-7（9- は 9 番目から\n"
          "最後まで）"}},
        kHelpRow},
       kPortNote},
      {"receive",
       Command::Receive,
       {"FILE", "ファイル"},
       OperandKind::DumpFile,
       {"record a dump from a MIDI input into FILE", "MIDI入力からダンプを受信してファイルに保存"},
       {"Records the System-Exclusive data arriving at the MIDI input and saves it to\n"
        "FILE. With --request it first sends the dump request of bulkreq.ini named\n"
        "DEVICE/KIND. Recording ends with Ctrl-C, after --idle, or after --timeout;\n"
        "what arrived is then saved. A second Ctrl-C abandons the reception.\n",
        "MIDI入力に届くシステムエクスクルーシブデータを受信し、ファイルに保存します。\n"
        "--request を指定すると、bulkreq.ini の 機器名/種類 のダンプリクエストを\n"
        "先に送信します。受信は Ctrl-C、--idle、--timeout のいずれかで終わり、\n"
        "受信したデータを保存します。もう一度 Ctrl-C を押すと受信を破棄します。\n"},
       {{kIn, {"the input (default: \"In\" of the settings file)", "入力（既定: 設定ファイルの \"In\"）"}},
        {kOut, {"the output for the request (default: \"Out\")", "リクエストを送る出力（既定: \"Out\"）"}},
        {kRequest, {"send this request once reception runs", "受信開始後にこのリクエストを送信"}},
        {kParam, {"a value of the request's parameters, in their order", "リクエストのパラメータの値（定義の順）"}},
        {kIdle,
         {"stop when no byte came for SECONDS after the first", "最初のデータの後、指定秒数データが来なければ停止"}},
        {kTimeout, {"stop SECONDS after the start", "開始から指定秒数で停止"}},
        {kForce,
         {"replace FILE if it exists; save a recording whose\n"
          "checksums or framing fail (one with lost bytes never)",
          "ファイルが既にあれば置き換える。チェックサム誤りや\n"
          "フレーミングエラーのある受信データも保存する\n"
          "（欠落があれば保存しない）"}},
        {kFile,
         {"read the request from this file instead of the\n"
          "bulkreq.ini found",
          "見つかった bulkreq.ini の代わりにこのファイルから\n"
          "リクエストを読む"}},
        kHelpRow},
       kPortNote},
      {"request list",
       Command::RequestList,
       {},
       OperandKind::None,
       {"list the devices and kinds of bulkreq.ini", "bulkreq.ini の機器と種類を一覧表示"},
       {"Prints each device of bulkreq.ini on a line of its own and each of its kinds\n"
        "below it, indented by two blanks, in file order.\n",
        "bulkreq.ini の機器を1行に1つずつ、その下にダンプの種類を空白2つで字下げして、\n"
        "ファイルの順に表示します。\n"},
       {{kFile, kIniFileHelp}, kHelpRow}},
      {"request build",
       Command::RequestBuild,
       {"DEVICE KIND [VALUE]...", "機器名 種類 [値]..."},
       OperandKind::DeviceKind,
       {"print the bytes of a dump request", "ダンプリクエストのバイト列を表示"},
       {"Prints the bytes of the request KIND of DEVICE as upper-case hex on one line\n"
        "(an empty line when the request is empty). The VALUEs answer the request's\n"
        "parameters in their order, each a whole number within the parameter's range.\n",
        "機器名の種類のリクエストのバイト列を大文字の16進数で1行に表示します\n"
        "（空のリクエストは空行）。値はリクエストのパラメータに定義の順に当てはめます。\n"
        "各値はそのパラメータの範囲内の整数です。\n"},
       {{kFile, kIniFileHelp}, kHelpRow}},
      {"hexdump",
       Command::HexDump,
       {"FILE", "ファイル"},
       OperandKind::AnyFile,
       {"show a file's bytes as the hex viewer does", "ファイルの内容を16進表示と同じ形で表示"},
       {"Prints the bytes of FILE as the hex viewer shows them, 16 to a line: the\n"
        "offset modulo 65536 in four hex digits, the bytes in hex, then the bytes 20-7E\n"
        "as characters and every other byte as '.'. FILE may be - (standard input), a\n"
        "pipe or a FIFO.\n",
        "ファイルの内容を16進表示と同じ形で1行に16バイトずつ表示します: オフセットの\n"
        "下位4桁（16進数）、各バイトの16進数、続いて 20〜7E のバイトは文字として、\n"
        "それ以外のバイトは「.」として表示します。ファイルには - （標準入力）、\n"
        "パイプ、FIFO も使えます。\n"},
       {kHelpRow}},
      {"info",
       Command::Info,
       {"FILE...", "ファイル..."},
       OperandKind::DumpFiles,
       {"list a dump's messages, makers, checksums, faults", "メッセージ・メーカー・チェックサム・エラーを一覧"},
       {"Reads each dump file (or - for standard input) and prints one line per\n"
        "message: its number, offset, length, maker, what it is and its checksum\n"
        "verdict with the rule applied, and a line for each framing fault (bytes\n"
        "outside any message, a status byte inside one, a message without its F7, an\n"
        "F7 without its F0); then a summary line. Exit status 0 when every checksum\n"
        "holds and nothing is out of place, 1 otherwise. A MIDI file or hex text is\n"
        "looked into as it is sent: its messages back to back, numbered as send --only\n"
        "and convert --only pick them.\n",
        "各ダンプファイル（- は標準入力）を読み、メッセージごとに1行表示します: 番号、\n"
        "位置、長さ、メーカー、メッセージの種類、チェックサムの判定と使った規則。\n"
        "フレーミングエラー（メッセージの外のバイト、メッセージ中のステータスバイト、F7\n"
        "のないメッセージ、F0 のない F7）もそれぞれ1行に表示し、最後に集計を1行\n"
        "表示します。終了コードは、すべてのチェックサムが正しく、エラーがなければ 0、\n"
        "それ以外は 1 です。MIDI ファイルと16進テキストは送信するバイト列として調べ、\n"
        "send --only や convert --only と同じ番号を付けます。\n"},
       {{kNames, {"the patch names the messages hold, under each message", "メッセージに含まれる音色名を各メッセージの下に表示"}},
        {kJson, {"one JSON object per file, for scripts", "ファイルごとに JSON オブジェクトを1つ出力（スクリプト用）"}},
        kHelpRow}},
      {"convert",
       Command::Convert,
       {"IN OUT", "変換元 変換先"},
       OperandKind::AnyFile,
       {"turn a dump into raw bytes, a MIDI file or hex text", "生のダンプ、MIDI ファイル、16進テキストへ変換"},
       {"Writes the messages of the dump file IN to OUT as a raw dump (.syx, .blk,\n"
        ".dmp), a MIDI file (.mid: format 0, one track, each message an F0 event, timed\n"
        "by the pace and the interval of sending, so a sequencer can play it to an\n"
        "instrument) or hex text (.txt: one message per line, \"F0 43 ... F7\"). The\n"
        "kind of OUT comes from its name or --to; IN is told by its content: a MIDI\n"
        "file (\"MThd\"), hex text, or a raw dump (F0 first). A MIDI file read keeps\n"
        "its gaps. OUT is written under a temporary name and renamed when whole,\n"
        "and is never IN itself. IN may be - (standard input), OUT - (standard output).\n",
        "ダンプファイル（変換元）のメッセージを、生のダンプ（.syx、.blk、.dmp）、MIDI\n"
        "ファイル（.mid: フォーマット 0、1トラック、各メッセージは F0 イベント。送信の\n"
        "速さと間隔で時刻を付けるので、シーケンサーで機器へ再生できます）、16進テキスト\n"
        "（.txt: 1行に1メッセージ、\"F0 43 ... F7\"）のいずれかとして変換先に書きます。\n"
        "変換先の種類は名前か --to で決まります。変換元は内容で判別します: MIDI ファイル\n"
        "（\"MThd\"）、16進テキスト、生のダンプ（先頭が F0）。MIDI ファイルを読んだときは\n"
        "その間隔をそのまま使います。変換先は一時的な名前で書き終えてから名前を変える\n"
        "ので、書きかけが残ることはなく、変換元を上書きすることもありません。\n"
        "変換元には - （標準入力）、変換先には - （標準出力）も使えます。\n"},
       {{kTo, {"the kind of OUT: raw, mid or hex (default: from\n"
               "OUT's name)",
               "変換先の種類: raw、mid、hex（既定: 変換先の名前から）"}},
        {kOnly,
         {"only these messages, by their numbers in velmorax\n"
          "info: 3,5-7 or 9- (the ninth to the last)",
          "この番号のメッセージだけ（velmorax info の番号）:\n"
          "3,5-7 や 9- （9番目から最後まで）"}},
        {kEach,
         {"one file per message, numbered as velmorax info\n"
          "numbers them: OUT bank.syx writes bank-001.syx,\n"
          "bank-002.syx, ...",
          "メッセージごとに1ファイル。velmorax info の番号を\n"
          "付けます: 変換先 bank.syx なら bank-001.syx、\n"
          "bank-002.syx、..."}},
        {kInterval,
         {"in a MIDI file, a gap of MS milliseconds after each\n"
          "message (default: [Send] Interval of the settings\n"
          "file, else 0)",
          "MIDI ファイルで各メッセージの後に MS ミリ秒の間隔\n"
          "（既定: 設定ファイルの [Send] Interval、なければ 0）"}},
        {kRate,
         {"in a MIDI file, the pace that times the messages,\n"
          "BYTES a second, 0 for none (default: [Send] Rate of\n"
          "the settings file, else the MIDI cable's 3125)",
          "MIDI ファイルでメッセージの時刻を決める速さ、毎秒\n"
          "バイト数。0 は速さなし（既定: 設定ファイルの [Send]\n"
          "Rate、なければ MIDI ケーブルと同じ 3125）"}},
        {kForce, {"replace OUT if it exists", "変換先が既にあれば置き換える"}},
        kHelpRow}},
  };
  return rows;
}

const CommandRow* FindCommandRow(std::string_view topic) {
  for (const CommandRow& c : CommandRows())
    if (c.topic == topic) return &c;
  return nullptr;
}

std::span<const GroupRow> GroupRows() {
  static constexpr GroupRow rows[] = {
      {"request",
       {"Reads the dump requests of bulkreq.ini. Without --file the file is looked for\n"
        "as the request dialog looks for it: the current directory, the directories\n"
        "of PATH, the start-up directory, ~/.config/velmorax and the installed data.\n",
        "bulkreq.ini のダンプリクエストを読みます。--file がなければ、\n"
        "ダンプ要求ダイアログと同じ順に探します: 現在のディレクトリ、PATH の\n"
        "ディレクトリ、起動時のディレクトリ、~/.config/velmorax、インストールされた\n"
        "データのディレクトリ。\n"}},
  };
  return rows;
}

const GroupRow* FindGroupRow(std::string_view topic) {
  for (const GroupRow& g : GroupRows())
    if (g.topic == topic) return &g;
  return nullptr;
}

std::span<const ExitRow> ExitRows() {
  static constexpr ExitRow rows[] = {
      {0, {"done", "正常"}},
      {1, {"failed", "失敗"}},
      {2, {"usage error", "使い方の誤り"}},
      {130, {"interrupted, nothing saved", "中断（何も保存していない）"}},
  };
  return rows;
}

std::span<const EnvironmentRow> EnvironmentRows() {
  static constexpr EnvironmentRow rows[] = {
      {"LC_ALL, LC_MESSAGES, LANG",
       {"The first of them that is set and not empty chooses the language: Japanese when it\n"
        "begins with \"ja\", English otherwise.",
        "設定されていて空でない最初のものが言語を決めます。\"ja\" で始まれば日本語、\n"
        "それ以外は英語です。"}},
      {"VELMORAX_INI",
       {"The settings file to use in place of $XDG_CONFIG_HOME/velmorax/velmorax.ini.",
        "$XDG_CONFIG_HOME/velmorax/velmorax.ini の代わりに使う設定ファイル。"}},
      {"XDG_CONFIG_HOME",
       {"The folder of the settings file and of a bulkreq.ini of the user's own\n"
        "(default ~/.config; a relative value is ignored).",
        "設定ファイルと利用者の bulkreq.ini を置くフォルダー（既定 ~/.config。相対パスは\n"
        "無視します）。"}},
      {"XDG_STATE_HOME",
       {"Where the terminal commands keep the voices of the Velmorax Virtual Synth\n"
        "between runs (default ~/.local/state).",
        "端末のコマンドが Velmorax Virtual Synth の音色を実行の間保存する場所\n"
        "（既定 ~/.local/state）。"}},
      {"VELMORAX_MIDI_API",
       {"alsa, jack or none: which MIDI system lists the system's ports. By default the\n"
        "ALSA sequencer when it can be opened, else JACK when a JACK server runs.",
        "alsa、jack、none のいずれか: システムのポートをどの MIDI システムから得るか。既定では\n"
        "開ければ ALSA シーケンサー、そうでなければ JACK サーバーが動いていれば JACK。"}},
      {"VELMORAX_MIDI_RATE",
       {"Bytes per second towards the system's ports and of the built-in devices\n"
        "(default 3125, the MIDI cable's rate; 0 is as fast as possible).",
        "システムのポートへの送信と内蔵デバイスの速度、バイト/秒（既定 3125、MIDI ケーブルの\n"
        "速度。0 はできるだけ速く）。"}},
      {"VELMORAX_JACK_TIMEOUT",
       {"Seconds a call waits on the JACK server before it gives up (default 10, at\n"
        "most 3600). A wait of more than a second is told on standard error (in the\n"
        "windows, on the status line).",
        "JACK サーバーの応答を待ってあきらめるまでの秒数（既定 10、最大 3600）。1 秒を超えて\n"
        "待つときは標準エラー出力（ウィンドウではステータス行）に示します。"}},
      {"PATH",
       {"Its folders are searched for bulkreq.ini.", "bulkreq.ini を探すフォルダー。"}},
  };
  return rows;
}

std::span<const FileRow> FileRows() {
  static constexpr FileRow rows[] = {
      {"~/.config/velmorax/velmorax.ini",
       {"The settings: the window's position and the chosen ports, by number and name.",
        "設定: ウィンドウの位置と、選んだポートの番号と名前。"}},
      {"bulkreq.ini",
       {"The dump requests, looked for in the current folder, the folders of PATH, the\n"
        "start-up folder, ~/.config/velmorax and /usr/share/velmorax (a sample).",
        "ダンプリクエストの定義。現在のフォルダー、PATH のフォルダー、起動時のフォルダー、\n"
        "~/.config/velmorax、/usr/share/velmorax（見本）の順に探します。"}},
      {"/usr/share/velmorax/help/index.html",
       {"The help page that HELP opens.", "HELP ボタンで開くヘルプページ。"}},
  };
  return rows;
}

const ProgramWords& Program() {
  static const ProgramWords words{
      {"send and record MIDI System-Exclusive bulk dumps",
       "MIDI システムエクスクルーシブのバルクダンプを送信・受信する"},
      {"Usage:", "使い方:"},
      {"[COMMAND [OPTION]... [ARGUMENT]...]", "[コマンド [オプション]... [引数]...]"},
      {"Sends and records MIDI System-Exclusive bulk dumps. Without a command it opens\n"
       "the windows; with one it works in the terminal. 'velmorax FILE' opens the\n"
       "windows with the dump file FILE chosen in SEND's dialog; nothing is sent\n"
       "until SEND is pressed.\n",
       "MIDIシステムエクスクルーシブのバルクダンプを送信・受信します。コマンドなしで\n"
       "起動するとウィンドウを開きます。コマンドを指定すると端末で動作します。velmorax\n"
       "ファイル で起動すると、送信ダイアログでそのダンプファイルを選んだ状態で\n"
       "ウィンドウを開きます。送信ボタンを押すまで何も送信しません。\n"},
      {"Commands:", "コマンド:"},
      {{kHelp,
        {"this text; 'velmorax COMMAND --help' for a command", "この説明（各コマンドは velmorax コマンド --help）"}},
       {kVersion, {"the version", "バージョン"}}},
      {"Ports default to \"Out\" and \"In\" of the settings file (the port dialog sets\n"
       "them), found by the port's stored name when other ports have come or gone.\n"
       "Texts are in Japanese under a Japanese locale.\n",
       "ポートの既定値は設定ファイルの \"Out\" と \"In\"（ポート設定ダイアログで設定）です。\n"
       "ほかのポートが増減しても、保存されたポート名で同じポートを選びます。\n"},
      {"Exit status:", "終了コード:"},
      {", ", "、"},
      {".", ""},
  };
  return words;
}

}  // namespace vmx::cli
