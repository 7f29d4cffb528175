// The hex dump viewer: a modal dialog that shows any file 16 bytes to a line
// and 16 lines to a screen, paged with its scroll bar. Files are only read.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "status/StatusRecord.h"
#include "framework/core/File.h"
#include "framework/win/Controls.h"
#include "framework/win/Dialog.h"
#include "hexview/HexScreen.h"

class CHexDumpDialog : public CDialog {
 public:
  // anchor: the control panel's position on the screen, as the application
  // keeps it; the viewer opens 10 pixels right of it and 15 down.
  explicit CHexDumpDialog(CPoint anchor, CWnd* parent = nullptr);

  int OnCreate(CREATESTRUCT* cs);
  BOOL OnInitDialog() override;
  void OnOpen();
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  // The paging keys and the wheel page as the scroll bar's codes do.
  void OnKeyDown(UINT vk, UINT flags);
  void OnMouseWheel(int delta);
  // Shows the screen that begins at m_nTopLine. When the file cannot be
  // positioned or read the cause is shown (once until a screen is read
  // again), the text stays as it was, and the result is false.
  bool FormatScreen();

  CFile m_file;
  StatusRecord m_status;
  CEdit m_edit;
  CScrollBar m_scrollBar;
  std::uint64_t m_nTopLine = 0;
  std::uint64_t m_nFileLength = 0;
  std::uint64_t m_nLines = 0;
  std::string m_text;
  std::array<std::uint8_t, vmx::hexview::kScreenBytes> m_data{};

 protected:
  bool OnWndMsg(vmx::Msg& m) override;

 private:
  CPoint m_anchor;
  bool m_readFailing = false;
  int m_nWheelRest = 0;  // a part of a notch the wheel has turned
};
