/*
 * Builds the dialog the window tests share and records what reaches it. RegisterTestTemplate
 * stores the layout under kTemplate, and a TestDialog is created from that number, so registration
 * has to come first. During creation OnInitDialog ties the list, combo and scroll bar members to
 * their controls and fills them. After that OnWndMsg sends messages to handlers that add a line to
 * log, and CDialog gets those the table does not take.
 */
#include "tests/framework/win/support/WinFixture.h"

namespace wintest {

namespace on = vmx::on;

void RegisterTestTemplate() {
  constexpr DWORD child = WS_CHILD | WS_VISIBLE;
  // kHidden lacks WS_VISIBLE and kDisabled has WS_DISABLED, yet both keep WS_TABSTOP, so the tab
  // stop style alone does not tell which controls can take the focus.
  vmx::RegisterDialogTemplate(
      {kTemplate, "テスト", "system", 10, 0, 0, 150, 80,
       WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
       {
           {IDOK, "BUTTON", "OK", 100, 60, 40, 14, child | WS_TABSTOP | BS_DEFPUSHBUTTON},
           {IDCANCEL, "BUTTON", "Cancel", 55, 60, 40, 14, child | WS_TABSTOP},
           {kEdit, "EDIT", "", 5, 5, 60, 12, child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
           {kList, "LISTBOX", "", 5, 20, 60, 35, child | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY},
           {kCombo, "COMBOBOX", "", 70, 5, 70, 50, child | WS_TABSTOP | CBS_DROPDOWNLIST},
           {kBar, "SCROLLBAR", "", 70, 25, 70, 8, child | SBS_HORZ},
           {kLabel, "STATIC", "ラベル", 70, 40, 70, 8, child | SS_LEFT},
           {kHidden, "BUTTON", "Hidden", 5, 60, 20, 14, WS_CHILD | WS_TABSTOP},
           {kDisabled, "BUTTON", "Disabled", 30, 60, 20, 14, child | WS_TABSTOP | WS_DISABLED},
       }});
}

bool TestDialog::OnWndMsg(vmx::Msg& m) {
  static const vmx::MessageMap<TestDialog> map = {
      on::Notify(kEdit, EN_UPDATE, &TestDialog::OnEditUpdate),
      on::Notify(kList, LBN_SELCHANGE, &TestDialog::OnListChange),
      on::Notify(kList, LBN_DBLCLK, &TestDialog::OnListDouble),
      on::Notify(kCombo, CBN_SELCHANGE, &TestDialog::OnComboChange),
      on::Clicked(kHidden, &TestDialog::OnHidden),
      on::HScroll(&TestDialog::OnHScroll),
      on::Timer(&TestDialog::OnTimer),
  };
  return map.Dispatch(*this, m) || CDialog::OnWndMsg(m);
}

BOOL TestDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The members have no control until these calls, so they must come before the range, the
  // position and the strings are set.
  m_list.SubclassDlgItem(kList, this);
  m_combo.SubclassDlgItem(kCombo, this);
  m_bar.SubclassDlgItem(kBar, this);
  m_bar.SetScrollRange(0, 100, FALSE);
  m_bar.SetScrollPos(50);
  for (const char* s : {"one", "two", "three"}) {
    m_list.AddString(s);
    m_combo.AddString(s);
  }
  log.push_back("init");
  if (endInInit) EndDialog(IDCANCEL);
  return initResult;
}

void TestDialog::OnOK() {
  log.push_back("OK");
  CDialog::OnOK();
}

void TestDialog::OnCancel() {
  log.push_back("Cancel");
  CDialog::OnCancel();
}

void TestDialog::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  log.push_back("scroll " + std::to_string(code) + " " + std::to_string(pos) + (bar == &m_bar ? "" : " other"));
  // A scroll bar does not keep the thumb where it was dropped unless its owner sets the position;
  // with the flag off the bar stays at its old one.
  if (setPositionOnThumb && code == SB_THUMBPOSITION) m_bar.SetScrollPos(static_cast<int>(pos));
}

}  // namespace wintest
