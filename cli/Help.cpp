#include "cli/Help.h"

namespace vmx::cli {

namespace {

struct Topic {
  const char* name;
  const char* en;
  const char* ja;
};

constexpr const char* kPortNote =
    "  N is a device number as 'velmorax ports' shows it, or the device's name; the\n"
    "  system's full name of a port (JACK client:port, an ALSA address such as 24:0\n"
    "  or client:port) works too when it names one port only.\n";
constexpr const char* kPortNoteJa =
    "  N は velmorax ports が表示するデバイス番号、またはデバイスの名前です。ポートが一つに\n"
    "  決まるならシステムでの完全な名前（JACK の client:port、ALSA の 24:0 のようなアドレスや\n"
    "  client:port）も使えます。\n";

const Topic kTopics[] = {
    {"",
     "Usage: velmorax [COMMAND [OPTION]... [ARGUMENT]...]\n"
     "Sends and records MIDI System-Exclusive bulk dumps. Without a command it opens\n"
     "the windows; with one it works in the terminal.\n"
     "\n"
     "Commands:\n"
     "  ports                      list the MIDI ports and their numbers\n"
     "  send [-o N] [--interval MS] FILE...\n"
     "                             send dump files to a MIDI output\n"
     "  receive [-i N] [-o N] [--request DEVICE/KIND] [--param VALUE]...\n"
     "          [--idle SECONDS] [--timeout SECONDS] [--force] FILE\n"
     "                             record a dump from a MIDI input into FILE\n"
     "  request list [--file PATH] list the devices and kinds of bulkreq.ini\n"
     "  request build [--file PATH] DEVICE KIND [VALUE]...\n"
     "                             print the bytes of a dump request\n"
     "  hexdump FILE               show a file's bytes as the hex viewer does\n"
     "\n"
     "  -h, --help                 this text; 'velmorax COMMAND --help' for a command\n"
     "      --version              the version\n"
     "\n"
     "Ports default to \"Out\" and \"In\" of the settings file (the port dialog sets\n"
     "them), found by the port's stored name when other ports have come or gone.\n"
     "Texts are in Japanese under a Japanese locale.\n"
     "Exit status: 0 done, 1 failed, 2 usage error, 130 interrupted with nothing saved.\n",
     "使い方: velmorax [コマンド [オプション]... [引数]...]\n"
     "MIDIシステムエクスクルーシブのバルクダンプを送信・受信します。コマンドなしで起動すると\n"
     "ウィンドウを開きます。コマンドを指定すると端末で動作します。\n"
     "\n"
     "コマンド:\n"
     "  ports                      MIDIポートとその番号を一覧表示\n"
     "  send [-o N] [--interval MS] ファイル...\n"
     "                             ダンプファイルをMIDI出力へ送信\n"
     "  receive [-i N] [-o N] [--request 機器名/種類] [--param 値]...\n"
     "          [--idle 秒] [--timeout 秒] [--force] ファイル\n"
     "                             MIDI入力からダンプを受信してファイルに保存\n"
     "  request list [--file パス] bulkreq.ini の機器と種類を一覧表示\n"
     "  request build [--file パス] 機器名 種類 [値]...\n"
     "                             ダンプリクエストのバイト列を表示\n"
     "  hexdump ファイル           ファイルの内容を16進表示と同じ形で表示\n"
     "\n"
     "  -h, --help                 この説明（各コマンドは velmorax コマンド --help）\n"
     "      --version              バージョン\n"
     "\n"
     "ポートの既定値は設定ファイルの \"Out\" と \"In\"（ポート設定ダイアログで設定）です。\n"
     "ほかのポートが増減しても、保存されたポート名で同じポートを選びます。\n"
     "終了コード: 0 正常、1 失敗、2 使い方の誤り、130 中断（何も保存していない）\n"},
    {"ports",
     "Usage: velmorax ports\n"
     "Lists every MIDI output as 'out N NAME', then every input as 'in N NAME', in\n"
     "the numbering of the port dialog: the system's ports, then the built-in\n"
     "devices \"Velmorax Loopback\" and \"Velmorax Virtual Synth\".\n",
     "使い方: velmorax ports\n"
     "すべてのMIDI出力を「out 番号 名前」、続いてすべての入力を「in 番号 名前」の形で、\n"
     "ポート設定ダイアログと同じ番号で表示します。システムのポートの後に内蔵デバイス\n"
     "\"Velmorax Loopback\" と \"Velmorax Virtual Synth\" が続きます。\n"},
    {"send",
     "Usage: velmorax send [-o N] [--interval MS] FILE...\n"
     "Sends each dump file (System-Exclusive messages, the first byte F0) to the\n"
     "MIDI output, in order, as the SEND button does. Every file is read whole and\n"
     "checked before the first byte goes out; FILE may be - (standard input), a pipe\n"
     "or a FIFO. Ctrl-C lets the message under way finish; a second Ctrl-C stops at\n"
     "once and ends the message with F7.\n"
     "\n"
     "  -o, --out N        the output (default: \"Out\" of the settings file)\n"
     "      --interval MS  wait MS milliseconds after each message (each F7), for\n"
     "                     instruments that drop messages sent back to back\n",
     "使い方: velmorax send [-o N] [--interval MS] ファイル...\n"
     "ダンプファイル（システムエクスクルーシブメッセージ、先頭は F0）を順にMIDI出力へ\n"
     "送信します（送信ボタンと同じ動作）。最初のバイトを送る前にすべてのファイルを読み込んで\n"
     "検査します。ファイルには - （標準入力）、パイプ、FIFO も使えます。Ctrl-C で送信中の\n"
     "メッセージを送り終えてから止め、もう一度 Ctrl-C を押すとすぐに止めて F7 を送ります。\n"
     "\n"
     "  -o, --out N        出力（既定: 設定ファイルの \"Out\"）\n"
     "      --interval MS  各メッセージ（各 F7）の後に MS ミリ秒待つ。続けて送ると\n"
     "                     取りこぼす機器のため\n"},
    {"receive",
     "Usage: velmorax receive [-i N] [-o N] [--request DEVICE/KIND] [--param VALUE]...\n"
     "                        [--idle SECONDS] [--timeout SECONDS] [--force] FILE\n"
     "Records the System-Exclusive data arriving at the MIDI input and saves it to\n"
     "FILE. With --request it first sends the dump request of bulkreq.ini named\n"
     "DEVICE/KIND. Recording ends with Ctrl-C, after --idle, or after --timeout;\n"
     "what arrived is then saved. A second Ctrl-C abandons the reception.\n"
     "\n"
     "  -i, --in N              the input (default: \"In\" of the settings file)\n"
     "  -o, --out N             the output for the request (default: \"Out\")\n"
     "      --request DEVICE/KIND\n"
     "                          send this request once reception runs\n"
     "      --param VALUE       a value of the request's parameters, in their order\n"
     "      --idle SECONDS      stop when no byte came for SECONDS after the first\n"
     "      --timeout SECONDS   stop SECONDS after the start\n"
     "  -f, --force             replace FILE if it exists\n",
     "使い方: velmorax receive [-i N] [-o N] [--request 機器名/種類] [--param 値]...\n"
     "                        [--idle 秒] [--timeout 秒] [--force] ファイル\n"
     "MIDI入力に届くシステムエクスクルーシブデータを受信し、ファイルに保存します。\n"
     "--request を指定すると、bulkreq.ini の 機器名/種類 のダンプリクエストを先に送信します。\n"
     "受信は Ctrl-C、--idle、--timeout のいずれかで終わり、受信したデータを保存します。\n"
     "もう一度 Ctrl-C を押すと受信を破棄します。\n"
     "\n"
     "  -i, --in N              入力（既定: 設定ファイルの \"In\"）\n"
     "  -o, --out N             リクエストを送る出力（既定: \"Out\"）\n"
     "      --request 機器名/種類\n"
     "                          受信開始後にこのリクエストを送信\n"
     "      --param 値          リクエストのパラメータの値（定義の順）\n"
     "      --idle 秒           最初のデータの後、指定秒数データが来なければ停止\n"
     "      --timeout 秒        開始から指定秒数で停止\n"
     "  -f, --force             ファイルが既にあれば置き換える\n"},
    {"request",
     "Usage: velmorax request list [--file PATH]\n"
     "       velmorax request build [--file PATH] DEVICE KIND [VALUE]...\n"
     "Reads the dump requests of bulkreq.ini. Without --file the file is looked for\n"
     "as the request dialog looks for it: the current directory, the directories\n"
     "of PATH, the start-up directory, ~/.config/velmorax and the installed data.\n",
     "使い方: velmorax request list [--file パス]\n"
     "        velmorax request build [--file パス] 機器名 種類 [値]...\n"
     "bulkreq.ini のダンプリクエストを読みます。--file がなければ、ダンプ要求ダイアログと\n"
     "同じ順に探します: 現在のディレクトリ、PATH のディレクトリ、起動時のディレクトリ、\n"
     "~/.config/velmorax、インストールされたデータのディレクトリ。\n"},
    {"request list",
     "Usage: velmorax request list [--file PATH]\n"
     "Prints each device of bulkreq.ini on a line of its own and each of its kinds\n"
     "below it, indented by two blanks, in file order.\n"
     "\n"
     "      --file PATH   read this file instead of the bulkreq.ini found\n",
     "使い方: velmorax request list [--file パス]\n"
     "bulkreq.ini の機器を1行に1つずつ、その下にダンプの種類を空白2つで字下げして、\n"
     "ファイルの順に表示します。\n"
     "\n"
     "      --file パス   見つかった bulkreq.ini の代わりにこのファイルを読む\n"},
    {"request build",
     "Usage: velmorax request build [--file PATH] DEVICE KIND [VALUE]...\n"
     "Prints the bytes of the request KIND of DEVICE as upper-case hex on one line\n"
     "(an empty line when the request is empty). The VALUEs answer the request's\n"
     "parameters in their order, each a whole number within the parameter's range.\n"
     "\n"
     "      --file PATH   read this file instead of the bulkreq.ini found\n",
     "使い方: velmorax request build [--file パス] 機器名 種類 [値]...\n"
     "機器名の種類のリクエストのバイト列を大文字の16進数で1行に表示します（空のリクエストは\n"
     "空行）。値はリクエストのパラメータに定義の順に当てはめます。各値はそのパラメータの\n"
     "範囲内の整数です。\n"
     "\n"
     "      --file パス   見つかった bulkreq.ini の代わりにこのファイルを読む\n"},
    {"hexdump",
     "Usage: velmorax hexdump FILE\n"
     "Prints the bytes of FILE as the hex viewer shows them, 16 to a line: the\n"
     "offset modulo 65536 in four hex digits, the bytes in hex, then the bytes 20-7E\n"
     "as characters and every other byte as '.'.\n",
     "使い方: velmorax hexdump ファイル\n"
     "ファイルの内容を16進表示と同じ形で1行に16バイトずつ表示します: オフセットの下位\n"
     "4桁（16進数）、各バイトの16進数、続いて 20〜7E のバイトは文字として、それ以外の\n"
     "バイトは「.」として表示します。\n"},
};

}  // namespace

std::string HelpText(const std::string& topic, Language language) {
  for (const Topic& t : kTopics) {
    if (topic != t.name) continue;
    std::string text = language == Language::Japanese ? t.ja : t.en;
    if (topic == "send" || topic == "receive") text += language == Language::Japanese ? kPortNoteJa : kPortNote;
    return text;
  }
  return HelpText("", language);
}

}  // namespace vmx::cli
