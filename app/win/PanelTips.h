// The tips of the panel's picture buttons: each names its command. Like the
// catalogue's rows they carry an English twin; the windows show the Japanese.
#pragma once

struct PanelTip {
  const char* textJp;
  const char* textEn;
};

namespace panel_tip {
inline constexpr PanelTip kSend{"SEND: ダンプファイルを送信", "SEND: send a dump file"};
inline constexpr PanelTip kRcv{"RCV: ダンプを受信", "RCV: receive a dump"};
inline constexpr PanelTip kStop{"STOP: 受信を終了して保存", "STOP: end the reception and save it"};
inline constexpr PanelTip kKeyboard{"KEYBOARD: キーボードを開く", "KEYBOARD: open a keyboard"};
inline constexpr PanelTip kPort{"PORT: ポート設定", "PORT: port settings"};
inline constexpr PanelTip kHelp{"HELP: ヘルプ", "HELP: help"};
inline constexpr PanelTip kExit{"EXIT: 終了", "EXIT: quit"};
inline constexpr PanelTip kHexDump{"HEXDUMP: １６進表示", "HEXDUMP: hex dump of a file"};
// In the PORT tip, for a port that is not open.
inline constexpr PanelTip kNoPort{"なし", "none"};
}  // namespace panel_tip
