#include "hexview/win/HexDumpDialog.h"

#include "framework/win/FileDialog.h"
#include "midi/DumpFileFilter.h"
#include "res/ResourceIds.h"

using namespace vmx::hexview;

CHexDumpDialog::CHexDumpDialog(CPoint anchor, CWnd* parent) : CDialog(IDD_HEXDUMP, parent), m_anchor(anchor) {}

bool CHexDumpDialog::OnWndMsg(vmx::Msg& m) {
  static const vmx::MessageMap<CHexDumpDialog> map = {
      vmx::on::Clicked(IDC_HEXOPEN, &CHexDumpDialog::OnOpen),
      vmx::on::VScroll(&CHexDumpDialog::OnVScroll),
      vmx::on::KeyDown(&CHexDumpDialog::OnKeyDown),
      vmx::on::MouseWheel(&CHexDumpDialog::OnMouseWheel),
      vmx::on::Create(&CHexDumpDialog::OnCreate),
  };
  return map.Dispatch(*this, m) || CDialog::OnWndMsg(m);
}

int CHexDumpDialog::OnCreate(CREATESTRUCT* cs) {
  if (CDialog::OnCreate(cs) == -1) return -1;
  SetWindowPos(nullptr, m_anchor.x + 10, m_anchor.y + 15, 0, 0, SWP_NOSIZE);
  return 0;
}

BOOL CHexDumpDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_edit.SubclassDlgItem(IDC_HEXTEXT, this);
  m_scrollBar.SubclassDlgItem(IDC_HEXSCROLL, this);
  // A full screen without scrolling, the empty line after its last CR LF included.
  m_edit.FitTextArea(kFullLineChars - 2, kLinesPerScreen + 1);
  return TRUE;
}

void CHexDumpDialog::OnOpen() {
  // Closing a file only read loses nothing, so its close never fails.
  if (m_file.IsOpen()) m_file.Abort();
  m_nTopLine = 0;

  CFileDialog dialog(TRUE, vmx::kDumpFileExt, nullptr, OFN_HIDEREADONLY, vmx::kDumpFileFilter, this);
  if (dialog.DoModal() != IDOK) return;

  CFileException error;
  // Regular files only: a FIFO's open or a device's read could hold the
  // window for ever.
  if (!m_file.Open(dialog.GetPathName(), CFile::modeRead | CFile::typeBinary | CFile::osRegularOnly, &error)) {
    dialog.ForgetFolder();
    m_status.SetFileErrorText(error, true);
    return;
  }
  try {
    m_nFileLength = static_cast<std::uint64_t>(m_file.GetLength());
  } catch (const CFileException& e) {
    m_file.Abort();
    m_status.SetFileErrorText(e, true);
    return;
  }
  m_nLines = LineCount(m_nFileLength);
  m_readFailing = false;

  if (m_nLines <= kLinesPerScreen) {
    m_scrollBar.ShowScrollBar(FALSE);
  } else {
    m_scrollBar.SetScrollRange(0, ScrollMax(m_nLines), FALSE);
    m_scrollBar.SetScrollPos(0, FALSE);
    m_scrollBar.ShowScrollBar(TRUE);
  }
  // The screen shown belongs to the file closed: it goes even when the new
  // file's first screen cannot be read.
  if (!FormatScreen()) m_edit.SetWindowText("");
}

bool CHexDumpDialog::FormatScreen() {
  m_text.clear();
  std::uint64_t base = 0;
  std::size_t n = 0;
  try {
    base = static_cast<std::uint64_t>(m_file.Seek(static_cast<std::int64_t>(m_nTopLine * kBytesPerLine), CFile::begin));
    n = m_file.Read(m_data.data(), static_cast<UINT>(m_data.size()));
  } catch (const CFileException& e) {
    // Set first: the box's own loop may deliver the scroll bar's next code.
    const bool shown = m_readFailing;
    m_readFailing = true;
    if (!shown) m_status.SetFileErrorText(e, true);
    return false;
  }
  m_readFailing = false;
  m_text = vmx::hexview::FormatScreen(base, m_data.data(), n, m_nLines > m_nTopLine ? m_nLines - m_nTopLine : 0);
  m_edit.SetWindowText(m_text);
  return true;
}

void CHexDumpDialog::OnVScroll(UINT code, UINT pos, CScrollBar*) {
  if (!m_file.IsOpen()) return;
  const std::uint64_t thumbLine = LineForScrollPos(static_cast<int>(pos), m_nLines);
  const auto top = ScrolledTopLine(code, m_nTopLine, thumbLine, m_nLines);
  if (!top) return;
  const std::uint64_t shown = m_nTopLine;
  m_nTopLine = *top;
  m_scrollBar.SetScrollPos(ScrollPosForLine(m_nTopLine, m_nLines), TRUE);
  if (!FormatScreen()) {
    // The screen stays, and with it its top line and the thumb.
    m_nTopLine = shown;
    m_scrollBar.SetScrollPos(ScrollPosForLine(shown, m_nLines), TRUE);
  }
}

void CHexDumpDialog::OnKeyDown(UINT vk, UINT) {
  if (const auto code = ScrollCodeForKey(vk)) OnVScroll(*code, 0, nullptr);
}

void CHexDumpDialog::OnMouseWheel(int delta) {
  const WheelLines lines = WheelScroll(m_nWheelRest, delta);
  for (unsigned i = 0; i < lines.count; ++i) OnVScroll(lines.code, 0, nullptr);
}
