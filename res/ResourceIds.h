// Ids of the program's resources: dialog templates, their controls, menu
// commands, icons and strings.
#pragma once

// Control panel (template 100).
constexpr int IDD_CONTROLPANEL = 100;
constexpr int IDC_SEND = 1012;
constexpr int IDC_RCV = 1013;
constexpr int IDC_STOP = 1014;
constexpr int IDC_KEYBOARD = 1015;
constexpr int IDC_PORT = 1016;
constexpr int IDC_HELP = 1017;
constexpr int IDC_STATUS = 1018;
constexpr int IDC_DUMMY = 1023;
constexpr int IDC_HEXDUMP = 1026;
constexpr int IDM_EXIT = 106;  // Exit of the menu "MAINMENU", which no window shows

// Dump request dialog (template 109).
constexpr int IDD_REQUEST = 109;
constexpr int IDC_DEVICELIST = 1020;
constexpr int IDC_KINDLIST = 1021;
constexpr int IDC_DEVICENUMBER = 1022;

// Hex dump viewer (template 120).
constexpr int IDD_HEXDUMP = 120;
constexpr int IDC_HEXTEXT = 1024;
constexpr int IDC_HEXSCROLL = 1025;
constexpr int IDC_HEXOPEN = 1027;

// Port settings dialog (template 801).
constexpr int IDD_PORT = 801;
constexpr int IDC_INPUTLABEL = 1800;
constexpr int IDC_INPUTCOMBO = 1801;
constexpr int IDC_OUTPUTCOMBO = 1802;

// Parameter input dialog (template 901).
constexpr int IDD_PARAM = 901;
constexpr int IDC_PARAMVALUE = 1900;
constexpr int IDC_PARAMSCROLL = 1901;

// The program's icon.
constexpr int IDI_APPICON = 2;
