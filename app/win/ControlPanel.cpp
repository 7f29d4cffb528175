#include "app/win/ControlPanel.h"

#include "app/StatusFrame.h"
#include "app/win/PanelTips.h"
#include "app/win/SysExApp.h"
#include "framework/win/Gdi.h"
#include "platform/midi/ServerWait.h"
#include "res/ResourceIds.h"

namespace on = vmx::on;

namespace {
// The height of a caption: what must stay on a screen for the panel to be
// dragged back.
constexpr int kCaptionHeight = 20;
constexpr int kDefaultX = 50;
constexpr int kDefaultY = 100;
// How long the panel waits for the window system to show it before it opens
// the ports: a round trip on any desktop, with room for a busy one.
constexpr unsigned kFirstPaintMs = 2000;
}  // namespace

bool CControlPanel::OnWndMsg(vmx::Msg& m) {
  static const vmx::MessageMap<CControlPanel> map = {
      on::Close(&CControlPanel::Shutdown),
      on::Command(IDM_EXIT, &CControlPanel::Shutdown),
      on::Clicked(IDC_SEND, &CControlPanel::OnSend),
      on::Clicked(IDC_RCV, &CControlPanel::OnRcv),
      on::Clicked(IDC_STOP, &CControlPanel::OnStop),
      on::Clicked(IDC_PORT, &CControlPanel::OnPort),
      on::Clicked(IDC_KEYBOARD, &CControlPanel::OnKeyboard),
      on::Clicked(IDC_HELP, &CControlPanel::OnHelpButton),
      on::Clicked(IDC_HEXDUMP, &CControlPanel::OnHexDump),
      on::Timer(&CControlPanel::OnTimer),
      on::Paint(&CControlPanel::OnPaint),
      on::Move(&CControlPanel::OnMove),
  };
  return map.Dispatch(*this, m) || CDialog::OnWndMsg(m);
}

CControlPanel::CControlPanel(CSysExApp* app) : CDialog(IDD_CONTROLPANEL), m_pApp(app) {
  m_bFirstMove = true;
  Create(IDD_CONTROLPANEL, nullptr);
  m_btnStop.EnableWindow(FALSE);
  MakeTempFileName();
  m_bReceiving = false;
  // Opening a port can wait on its driver (a JACK server that stopped
  // answering): the panel is on the screen first, not a blank frame.
  PaintOnScreen(kFirstPaintMs);
  TellServerWaits();
  OpenStoredPorts();
}

CControlPanel::~CControlPanel() { vmx::midi::SetServerWaitObserver(nullptr); }

BOOL CControlPanel::OnInitDialog() {
  CDialog::OnInitDialog();

  // A position that leaves the caption on no screen (a monitor unplugged
  // since) would open a panel nobody can reach: the default place instead.
  int x = m_pApp->GetPosX(), y = m_pApp->GetPosY();
  CRect outer;
  GetWindowRect(&outer);
  if (!CaptionReachable(CRect(x, y, x + outer.Width(), y + kCaptionHeight))) {
    x = kDefaultX;
    y = kDefaultY;
    m_pApp->SetPosition(x, y);
  }
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE);

  struct Picture {
    CBitmapButton& button;
    int id;
    const char *normal, *pressed, *disabled;
    const PanelTip& tip;
  };
  const Picture pictures[] = {
      {m_btnSend, IDC_SEND, "SEND", "SENDON", "SENDHIB", panel_tip::kSend},
      {m_btnRcv, IDC_RCV, "RCV", "RCVON", "RCVHIB", panel_tip::kRcv},
      {m_btnStop, IDC_STOP, "STOP", "STOPON", "STOPHIB", panel_tip::kStop},
      {m_btnPort, IDC_PORT, "PORT", "PORTON", "PORTHIB", panel_tip::kPort},
      {m_btnKeyboard, IDC_KEYBOARD, "KEYBOARD", "KEYBOARDON", "KEYBOARDHIB", panel_tip::kKeyboard},
      {m_btnHelp, IDC_HELP, "HELP", "HELPON", nullptr, panel_tip::kHelp},
      {m_btnExit, IDCANCEL, "EXIT", "EXITON", nullptr, panel_tip::kExit},
      {m_btnHexDump, IDC_HEXDUMP, "HEXDUMP", "HEXDUMPON", "HEXDUMPHIB", panel_tip::kHexDump},
  };
  for (const Picture& p : pictures) p.button.SubclassDlgItem(p.id, this);
  for (const Picture& p : pictures) p.button.LoadBitmaps(p.normal, p.pressed, nullptr, p.disabled);
  for (const Picture& p : pictures) p.button.SizeToContent();
  m_toolTip.Create(this);
  for (const Picture& p : pictures) m_toolTip.AddTool(&p.button, p.tip.textJp);
  return TRUE;
}

void CControlPanel::OnHelpButton() { m_pApp->WinHelp(0, HELP_INDEX); }

void CControlPanel::OnPaint() {
  CPaintDC dc(this);
  CRect status;
  GetDlgItem(IDC_STATUS)->GetWindowRect(&status);
  status.OffsetRect(-m_ptClient.x, -m_ptClient.y);
  CPen dark(PS_SOLID, 1, RGB(128, 128, 128));
  CPen white(PS_SOLID, 1, RGB(255, 255, 255));
  CPen* old = dc.SelectObject(&dark);
  for (const FrameLine& line : StatusFrameLines(status)) {
    dc.SelectObject(line.color == dark.m_color ? &dark : &white);
    dc.MoveTo(line.from.x, line.from.y);
    dc.LineTo(line.to.x, line.to.y);
  }
  dc.SelectObject(old);
}

void CControlPanel::OnMove(int x, int y) {
  CDialog::OnMove(x, y);
  CRect outer;
  GetWindowRect(&outer);
  if (!m_bFirstMove) m_pApp->SetPosition(outer.left, outer.top);
  m_bFirstMove = false;
  m_ptClient = CPoint(x, y);
}

void CControlPanel::Shutdown() {
  if (m_bReceiving) OnStop();
  m_midi.CloseOut();
  m_midi.CloseIn();

  DestroyWindow();
  delete this;
  PostQuitMessage(0);
}

void CControlPanel::OnCancel() {
  CDialog::OnCancel();
  Shutdown();
}
