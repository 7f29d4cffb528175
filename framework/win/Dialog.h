// Dialogs built from the templates of the program's resources: modeless
// (Create) or modal (DoModal), with the dialog keyboard interface: Enter is
// the default button, Esc and the system menu's Close are IDCANCEL.
#pragma once

#include <functional>

#include "framework/win/Wnd.h"

class CDialog : public CWnd {
 public:
  explicit CDialog(int templateId, CWnd* parent = nullptr) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}
  ~CDialog() override;

  // Modeless: builds the dialog (its handler table's on::Create entry runs
  // before the controls exist), runs OnInitDialog, shows it when the template
  // says so. FALSE when the template is missing or OnCreate returned -1.
  BOOL Create(int templateId, CWnd* parent = nullptr);
  // Modal: IDOK, IDCANCEL or what EndDialog was given; -1 when the dialog
  // could not be built or refused its creation. Without a parent the main window owns it.
  virtual int DoModal();
  void EndDialog(int result);

  // TRUE: the framework gives the focus to the first tab stop.
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

  // Moves the focus to ctl; an edit gets its whole text selected.
  void GotoDlgCtrl(CWnd* ctl);

  int GetTemplateId() const { return m_nIDTemplate; }
  bool IsEnded() const { return m_bEnded; }
  int GetResult() const { return m_nResult; }

 protected:
  bool OnWndMsg(vmx::Msg& m) override;

 private:
  BOOL Build(CWnd* owner, bool modal);
  void InitDialog();

  int m_nIDTemplate;
  CWnd* m_pParentWnd;
  bool m_bEnded = false;
  int m_nResult = 0;
  void* m_loop = nullptr;  // the running modal loop
};

namespace vmx::win {

// Test seam: while installed, DoModal calls the hook with the initialised
// dialog in place of the modal loop; the hook works the dialog's controls and
// ends it. A dialog the hook leaves open ends with IDCANCEL.
using ModalHook = std::function<void(CDialog&)>;
class ScopedModalHook {
 public:
  explicit ScopedModalHook(ModalHook hook);
  ~ScopedModalHook();
  ScopedModalHook(const ScopedModalHook&) = delete;
  ScopedModalHook& operator=(const ScopedModalHook&) = delete;
  int Calls() const { return m_calls; }

 private:
  ModalHook m_hook;
  ScopedModalHook* m_previous;
  int m_calls = 0;
  friend class ::CDialog;
};

}  // namespace vmx::win
