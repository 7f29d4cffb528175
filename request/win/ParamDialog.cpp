#include "request/win/ParamDialog.h"

#include "platform/Text.h"
#include "platform/UserServices.h"
#include "res/ResourceIds.h"

namespace on = vmx::on;

// --- CStepScrollBar ---------------------------------------------------------

void CStepScrollBar::SetRange(short minPos, short maxPos, BOOL redraw) {
  m_nMin = minPos;
  m_nMax = maxPos;
  SetScrollRange(minPos, maxPos, redraw);
}

BOOL CStepScrollBar::HandleHScroll(UINT code, UINT thumb, CScrollBar* bar) { return Handle(code, thumb, bar, false); }

BOOL CStepScrollBar::HandleVScroll(UINT code, UINT thumb, CScrollBar* bar) { return Handle(code, thumb, bar, true); }

BOOL CStepScrollBar::Handle(UINT code, UINT thumb, CScrollBar* bar, bool vertical) {
  if (bar != this) return FALSE;
  // The thumb position travels as a 16-bit value.
  const int thumbPos = static_cast<short>(thumb & 0xFFFF);
  const int pos = GetScrollPos();
  const int next = vmx::StepScrollPosition(code, pos, thumbPos, {m_nMin, m_nMax, m_nPage}, vertical);
  // Setting the position while the thumb is dragged would put the thumb back.
  if (next != pos) SetScrollPos(next, TRUE);
  return TRUE;
}

// --- CParamDialog -----------------------------------------------------------

CParamDialog::CParamDialog(CWnd* parent) : CDialog(IDD_PARAM, parent) {}

void CParamDialog::Setup(const std::string& label, short min, short max, BOOL scrollBar, short pageStep,
                         short initial) {
  m_szLabel.assign(vmx::Utf8Prefix(label, kLabelChars));
  m_nMin = min;
  m_nMax = max;
  m_bScrollBar = scrollBar;
  m_nPageStep = pageStep != 0 ? pageStep : vmx::PageStepFor(min, max);
  m_nInitial = initial;
}

std::optional<std::int16_t> CParamDialog::Ask(const vmx::ParamQuestion& question) {
  Setup(question.label, question.min, question.max, TRUE, question.pageStep, 0);
  if (DoModal() != IDOK) return std::nullopt;
  return m_nValue;
}

bool CParamDialog::OnWndMsg(vmx::Msg& m) {
  static const vmx::MessageMap<CParamDialog> map = {
      on::Notify(IDC_PARAMVALUE, EN_UPDATE, &CParamDialog::OnUpdateValue),
      on::HScroll(&CParamDialog::OnHScroll),
  };
  return map.Dispatch(*this, m) || CDialog::OnWndMsg(m);
}

BOOL CParamDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_szLabel.empty()) SetDlgItemText(IDC_STATIC, m_szLabel);
  if (m_bScrollBar) {
    m_scrollBar.SubclassDlgItem(IDC_PARAMSCROLL, this);
    m_scrollBar.SetRange(m_nMin, m_nMax, FALSE);
    m_scrollBar.SetPage(m_nPageStep);
    m_scrollBar.ShowWindow(SW_SHOW);
  }
  m_nValue = m_nInitial != 0 ? m_nInitial : m_nMin;
  if (m_bScrollBar) m_scrollBar.SetScrollPos(m_nValue, TRUE);
  SetDlgItemInt(IDC_PARAMVALUE, m_nValue, TRUE);
  GotoDlgCtrl(GetDlgItem(IDC_PARAMVALUE));
  return FALSE;
}

void CParamDialog::RefuseValue(bool selectAll) {
  vmx::Services().Beep(MB_ICONASTERISK);
  CWnd* edit = GetDlgItem(IDC_PARAMVALUE);
  // While typing the caret stays where it is, so the next key goes on from
  // there; after OK the whole text is selected for typing over.
  if (selectAll) GotoDlgCtrl(edit);
  else if (edit) edit->SetFocus();
}

void CParamDialog::OnUpdateValue() {
  const std::string text = GetDlgItemText(IDC_PARAMVALUE);
  m_nValue = vmx::ParseParamValue(text).value_or(0);
  if (!vmx::ParamValueInRange(text, m_nMin, m_nMax)) RefuseValue(false);
}

void CParamDialog::OnHScroll(UINT code, UINT thumb, CScrollBar* bar) {
  if (m_bScrollBar) m_scrollBar.HandleHScroll(code, thumb, bar);
  // The edit takes the bar's position, which runs OnUpdateValue.
  if (m_bScrollBar && bar == &m_scrollBar) SetDlgItemInt(IDC_PARAMVALUE, m_scrollBar.GetScrollPos(), TRUE);
  CDialog::OnHScroll(code, thumb, bar);
}

void CParamDialog::OnOK() {
  const std::string text = GetDlgItemText(IDC_PARAMVALUE);
  m_nValue = vmx::ParseParamValue(text).value_or(0);
  if (vmx::ParamValueInRange(text, m_nMin, m_nMax)) {
    EndDialog(IDOK);
    return;
  }
  RefuseValue(true);
}
