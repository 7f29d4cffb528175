#include "framework/win/Dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>

#include "framework/win/Bridge.h"
#include "framework/win/Controls_p.h"
#include "framework/win/DialogTemplate.h"
#include "framework/win/WinApp.h"
#include "platform/Text.h"

using namespace vmx::win;

namespace {
ScopedModalHook* g_hook = nullptr;

QPalette DialogPalette(QPalette palette) {
  const QColor bk = ToQColor(AfxDialogBkColor());
  const QColor text = ToQColor(AfxDialogTextColor());
  palette.setColor(QPalette::Window, bk);
  palette.setColor(QPalette::Button, bk);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::ButtonText, text);
  return palette;
}
}  // namespace

ScopedModalHook::ScopedModalHook(ModalHook hook) : m_hook(std::move(hook)), m_previous(g_hook) { g_hook = this; }
ScopedModalHook::~ScopedModalHook() { g_hook = m_previous; }

CDialog::~CDialog() {
  if (m_hWnd) DestroyWindow();
}

BOOL CDialog::Build(CWnd* owner, bool modal) {
  const vmx::DialogTemplate* t = vmx::FindDialogTemplate(m_nIDTemplate);
  if (!t || m_hWnd) return FALSE;

  Qt::WindowFlags flags = ((t->style & DS_MODALFRAME) ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
  if ((t->style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
  if (t->style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (t->style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  if (t->style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  QWidget* ownerWidget = owner && owner->m_hWnd ? W(owner->m_hWnd)->window() : nullptr;

  auto* w = new WindowWidget(ownerWidget, flags);
  w->dialog = true;
  w->background = ToQColor(AfxDialogBkColor());
  w->setPalette(DialogPalette(w->palette()));
  w->setWindowTitle(QString::fromUtf8(t->caption ? t->caption : ""));
  w->setFont(MapFont(t->fontFace ? t->fontFace : "", PointsToPixels(t->fontPoints), FW_NORMAL));

  const int u = vmx::kPixelsPerDialogUnit;
  const QSize size(t->cx * u, t->cy * u);
  if (t->style & WS_THICKFRAME) w->resize(size);
  else w->setFixedSize(size);
  if (t->x || t->y) {
    QPoint at(t->x * u, t->y * u);
    if (ownerWidget) at += ownerWidget->mapToGlobal(QPoint(0, 0));
    w->move(at);
  } else {
    // No position of its own: centred over the owner, else on the screen.
    QRect over = ownerWidget ? ownerWidget->frameGeometry() : QRect();
    if (over.isNull() && QGuiApplication::primaryScreen()) over = QGuiApplication::primaryScreen()->availableGeometry();
    w->move(over.center() - QPoint(size.width() / 2, size.height() / 2));
  }
  if (modal) w->setWindowModality(Qt::ApplicationModal);
  Bind(w, this);

  // As with any window, the creation message comes before the controls exist;
  // a dialog may place itself there, and -1 refuses the dialog.
  const QRect g = w->geometry();
  CREATESTRUCT cs{g.x(), g.y(), g.width(), g.height(), t->style, t->caption, owner};
  vmx::Msg m;
  m.message = WM_CREATE;
  m.create = &cs;
  Dispatch(m);
  if (m.result == -1) {
    DestroyWindow();
    return FALSE;
  }

  w->defaultId = IDOK;
  for (const auto& c : t->controls) {
    const bool button = vmx::SameIgnoringAsciiCase(c.className ? c.className : "", "BUTTON");
    if (button && (c.style & 0xF) == BS_DEFPUSHBUTTON) w->defaultId = c.id;
    CreateControl(w, c);
  }
  return TRUE;
}

void CDialog::InitDialog() {
  const BOOL focusFirst = OnInitDialog();
  if (!focusFirst || !m_hWnd || m_bEnded) return;
  for (QWidget* c : W(m_hWnd)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (c->isWindow() || c->isHidden() || !c->isEnabled() || !(c->focusPolicy() & Qt::TabFocus)) continue;
    c->setFocus(Qt::TabFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(c)) e->selectAll();
    break;
  }
}

BOOL CDialog::Create(int templateId, CWnd* parent) {
  m_nIDTemplate = templateId;
  if (parent) m_pParentWnd = parent;
  m_bEnded = false;
  if (!Build(m_pParentWnd, false)) return FALSE;
  InitDialog();
  const vmx::DialogTemplate* t = vmx::FindDialogTemplate(m_nIDTemplate);
  if (m_hWnd && (t->style & WS_VISIBLE)) {
    W(m_hWnd)->show();
    W(m_hWnd)->activateWindow();
  }
  return TRUE;
}

int CDialog::DoModal() {
  if (m_hWnd) return -1;
  CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  if (owner == this) owner = nullptr;
  m_bEnded = false;
  m_nResult = IDCANCEL;
  QPointer<QWidget> before = QApplication::activeWindow();
  if (!before && owner && owner->m_hWnd) before = W(owner->m_hWnd)->window();
  if (!Build(owner, true)) return -1;
  InitDialog();
  if (!m_bEnded && m_hWnd) {
    W(m_hWnd)->show();
    if (g_hook) {
      ++g_hook->m_calls;
      g_hook->m_hook(*this);
      if (!m_bEnded) EndDialog(IDCANCEL);
    } else {
      W(m_hWnd)->activateWindow();
      QEventLoop loop;
      m_loop = &loop;
      loop.exec(QEventLoop::DialogExec);
      m_loop = nullptr;
    }
  }
  const int result = m_bEnded ? m_nResult : IDCANCEL;
  if (m_hWnd) DestroyWindow();
  if (!g_hook) ReturnActivation(before);
  return result;
}

void CDialog::EndDialog(int result) {
  m_bEnded = true;
  m_nResult = result;
  if (m_loop) static_cast<QEventLoop*>(m_loop)->exit();
}

void CDialog::GotoDlgCtrl(CWnd* ctl) {
  if (!ctl || !ctl->m_hWnd) return;
  QWidget* w = W(ctl->m_hWnd);
  w->setFocus(Qt::OtherFocusReason);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
}

bool CDialog::OnWndMsg(vmx::Msg& m) {
  if (m.message == WM_COMMAND && m.code == BN_CLICKED && m.id == IDOK) {
    OnOK();
    return true;
  }
  if (m.message == WM_COMMAND && m.code == BN_CLICKED && m.id == IDCANCEL) {
    OnCancel();
    return true;
  }
  if (m.message == WM_CLOSE) {
    // Close on the system menu is the dialog's Cancel.
    vmx::Msg cancel;
    cancel.message = WM_COMMAND;
    cancel.id = IDCANCEL;
    cancel.code = BN_CLICKED;
    Dispatch(cancel);
    return true;
  }
  return CWnd::OnWndMsg(m);
}
