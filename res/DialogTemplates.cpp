/*
 * Holds the layouts of the program's five dialogs as plain data: title, font, frame and one row
 * per control. DialogTemplates builds the table on its first call and later calls hand back the
 * same one. Install in res/Resources.cpp walks it once and registers each entry with the
 * framework. The ids come from res/ResourceIds.h, and they are what ties a row here to the dialog
 * code that handles the control.
 */
#include "res/DialogTemplates.h"

#include "res/ResourceIds.h"

namespace vmx::res {

namespace {

// Includes WS_VISIBLE, so a row whose control has to start hidden spells out WS_CHILD instead, as
// the device number label and edit do.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// BS_OWNERDRAW leaves the painting to the owner, so the row's caption is not drawn by the button
// itself. It is also a button type of its own: or'ing in BS_DEFPUSHBUTTON gives 0x0B | 0x01 =
// 0x0B, which loses the default. The panel's default button is therefore a separate control.
constexpr DWORD kPictureButton = kChild | WS_TABSTOP | BS_OWNERDRAW;
// DS_SETFONT makes the font name and size part of the template. Positions and sizes are in dialog
// units, which scale with that font, so changing a font resizes the whole dialog.
constexpr DWORD kModalFrame = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

}  // namespace

const std::vector<DialogTemplate>& DialogTemplates() {
  // Row order is also the tab order. Plain labels share IDC_STATIC, so a label that code must find
  // needs its own id, as IDC_INPUTLABEL has. LBS_NOTIFY is what makes a list box report selections
  // and double clicks to its dialog. Only the kind list has LBS_SORT, so an index there need not
  // match the order of adding.
  static const std::vector<DialogTemplate> templates = {
      // The control panel: no maximise box, no sizing border.
      {IDD_CONTROLPANEL, "Velmorax Application", "標準明朝", 12, 27, 36, 214, 76, 0x90CA0040,
       {
           {IDC_SEND, "BUTTON", "SEND", 19, 39, 31, 29, kPictureButton},
           {IDC_RCV, "BUTTON", "RCV", 65, 39, 31, 29, kPictureButton},
           {IDC_STOP, "BUTTON", "STOP", 111, 39, 31, 29, kPictureButton},
           {IDC_KEYBOARD, "BUTTON", "KEYBOARD", 154, 39, 15, 14, kPictureButton},
           {IDC_PORT, "BUTTON", "PORT", 154, 54, 15, 14, kPictureButton},
           {IDC_HELP, "BUTTON", "HELP", 170, 39, 15, 14, kPictureButton},
           {IDCANCEL, "BUTTON", "EXIT", 186, 54, 15, 14, kPictureButton},
           {IDC_STATUS, "STATIC", "", 13, 7, 189, 26, kChild | WS_GROUP | SS_LEFT},
           // Hidden default button without a handler: Enter does nothing.
           {IDC_DUMMY, "BUTTON", "DUMMY", 4, 40, 8, 29, WS_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON},
           {IDC_HEXDUMP, "BUTTON", "HEXDUMP", 170, 54, 15, 14, kPictureButton},
       }},

      {IDD_REQUEST, "ダンプ要求送信", "system", 10, 0, 0, 206, 102, kModalFrame,
       {
           {IDC_STATIC, "STATIC", "MIDI機器", 10, 5, 34, 8, kChild | SS_LEFT},
           {IDC_STATIC, "STATIC", "ダンプの種類", 112, 5, 49, 8, kChild | SS_LEFT},
           {IDC_DEVICELIST, "LISTBOX", "", 8, 19, 85, 57,
            kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT},
           {IDC_KINDLIST, "LISTBOX", "", 110, 19, 85, 57,
            kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_SORT},
           {IDOK, "BUTTON", "OK", 149, 85, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
           {IDCANCEL, "BUTTON", "ｷｬﾝｾﾙ", 92, 85, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
           {IDC_STATIC, "STATIC", "デバイス番号", 5, 87, 49, 8, WS_CHILD | SS_LEFT},
           {IDC_DEVICENUMBER, "EDIT", "", 62, 86, 16, 12, WS_CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
       }},

      {IDD_HEXDUMP, "１６進表示", "標準ゴシック", 10, 0, 0, 311, 169, 0x90C800C0,
       {
           {IDCANCEL, "BUTTON", "ｷｬﾝｾﾙ", 156, 150, 50, 14, 0x50010000},
           {IDC_HEXTEXT, "EDIT", "", 9, 8, 285, 134, 0x50811884},
           {IDC_HEXSCROLL, "SCROLLBAR", "", 294, 8, 11, 134, 0x40000001},
           {IDC_HEXOPEN, "BUTTON", "開く", 226, 150, 48, 14, 0x50010000},
       }},

      {IDD_PORT, "ポート設定", "MS Sans Serif", 8, 0, 0, 192, 78, kModalFrame,
       {
           {IDOK, "BUTTON", "OK", 105, 55, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
           {IDCANCEL, "BUTTON", "Cancel", 32, 55, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
           {IDC_INPUTLABEL, "STATIC", "INPUT", 17, 14, 23, 8, kChild | WS_GROUP | SS_LEFT},
           {IDC_INPUTCOMBO, "COMBOBOX", "", 47, 12, 132, 47,
            kChild | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL},
           {IDC_OUTPUTCOMBO, "COMBOBOX", "", 47, 29, 132, 49,
            kChild | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL},
           {IDC_STATIC, "STATIC", "OUTPUT", 9, 31, 31, 8, kChild | WS_GROUP | SS_LEFT},
       }},

      {IDD_PARAM, "パラメータ入力", "system", 10, 0, 0, 158, 45, kModalFrame,
       {
           {IDOK, "BUTTON", "OK", 102, 6, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
           {IDCANCEL, "BUTTON", "ｷｬﾝｾﾙ", 102, 23, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON},
           {IDC_STATIC, "STATIC", "Static", 13, 7, 80, 9, kChild | SS_LEFT},
           {IDC_PARAMVALUE, "EDIT", "", 12, 20, 70, 10, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
           {IDC_PARAMSCROLL, "SCROLLBAR", "", 12, 32, 70, 8, WS_CHILD | SBS_HORZ},
       }},
  };
  // The table is static, so the reference stays valid after the return.
  return templates;
}

}  // namespace vmx::res
