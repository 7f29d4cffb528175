// Dialogs from templates, driven as a user would through the test seams.
#include <gtest/gtest.h>

#include "tests/framework/win/support/WinFixture.h"

namespace {

using namespace wintest;
using vmx::win::Click;
using vmx::win::ScopedModalHook;
namespace on = vmx::on;
using Log = std::vector<std::string>;

class Dialog : public WinTest {};

TEST_F(Dialog, ModalHookWorksTheInitialisedDialogInPlaceOfTheLoop) {
  TestDialog dlg;
  int selectedInHook = -1;
  ScopedModalHook hook([&](CDialog& d) {
    ASSERT_EQ(&d, &dlg);
    vmx::win::TypeText(d, kEdit, "42");
    vmx::win::SelectItem(d, kList, 1);
    selectedInHook = dlg.m_list.GetCurSel();
    Click(d, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(hook.Calls(), 1);
  EXPECT_EQ(selectedInHook, 1);
  EXPECT_EQ(dlg.log, (Log{"init", "EN_UPDATE 42", "LBN_SELCHANGE", "OK"}));
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_EQ(dlg.m_list.m_hWnd, nullptr);  // attached controls go with their dialog
}

TEST_F(Dialog, DialogTheHookLeavesOpenEndsCancelled) {
  TestDialog dlg;
  ScopedModalHook hook([](CDialog&) {});
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(Dialog, DialogEndedDuringInitialisationNeverReachesTheHook) {
  TestDialog dlg;
  dlg.endInInit = true;
  ScopedModalHook hook([](CDialog&) { ADD_FAILURE() << "hook called"; });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(hook.Calls(), 0);
}

TEST_F(Dialog, MissingTemplateFailsTheDialog) {
  CDialog dlg(12345);
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_FALSE(dlg.Create(12345));
}

// A dialog that places itself when it is created, the way the hex viewer does.
class CreatingDialog : public TestDialog {
 public:
  int createResult = 0;
  bool controlsAtCreate = true;
  int OnCreate(CREATESTRUCT* cs) {
    log.push_back("create");
    controlsAtCreate = GetDlgItem(kEdit) != nullptr;
    EXPECT_EQ(cs->cx, 300);
    SetWindowPos(nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return createResult;
  }

 protected:
  bool OnWndMsg(vmx::Msg& m) override {
    static const vmx::MessageMap<CreatingDialog> map = {on::Create(&CreatingDialog::OnCreate)};
    return map.Dispatch(*this, m) || TestDialog::OnWndMsg(m);
  }
};

TEST_F(Dialog, CreationEntryRunsBeforeTheControlsAndCanPlaceOrRefuseTheDialog) {
  CreatingDialog dlg;
  ScopedModalHook hook([&](CDialog& d) {
    CRect at;
    d.GetWindowRect(&at);
    EXPECT_EQ(CPoint(at.left, at.top), CPoint(40, 30));
    d.EndDialog(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.log, (Log{"create", "init"}));
  EXPECT_FALSE(dlg.controlsAtCreate);

  CreatingDialog refused;
  refused.createResult = -1;
  EXPECT_EQ(refused.DoModal(), -1);
  EXPECT_FALSE(refused.Create(kTemplate));
  EXPECT_EQ(refused.log, (Log{"create", "create"}));  // no OnInitDialog for a refused dialog
  EXPECT_EQ(refused.m_hWnd, nullptr);
  EXPECT_EQ(vmx::win::OpenWindowCount(), 0);
  EXPECT_EQ(hook.Calls(), 1);
}

TEST_F(Dialog, TemplateUnitsAreTwoPixelsAndTabOrderIsTemplateOrder) {
  TestDialog dlg;
  ScopedModalHook hook([&](CDialog& d) {
    CRect client;
    d.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 300, 160));
    CRect edit;
    d.GetDlgItem(kEdit)->GetWindowRect(&edit);
    CPoint origin(0, 0);
    d.ClientToScreen(&origin);
    edit.OffsetRect(-origin.x, -origin.y);
    EXPECT_EQ(edit, CRect(10, 10, 130, 34));
    EXPECT_EQ(vmx::win::FocusedControlId(d), IDOK);  // the first tab stop
    EXPECT_EQ(d.GetDlgItemText(kLabel), "ラベル");
    EXPECT_EQ(d.GetWindowText(), "テスト");
    vmx::win::PressKey(d, VK_TAB);
    EXPECT_EQ(vmx::win::FocusedControlId(d), IDCANCEL);
    d.EndDialog(IDOK);
  });
  dlg.DoModal();
}

TEST_F(Dialog, KeyboardInterfaceOfADialog) {
  struct Case {
    const char* name;
    int focus;  // control given the focus first
    int key;    // 0: the system menu's Close
    const char* logged;
    int result;
  } cases[] = {
      {"Enter in an edit is the default button", kEdit, VK_RETURN, "OK", IDOK},
      {"Enter on a push button presses that button", IDCANCEL, VK_RETURN, "Cancel", IDCANCEL},
      {"Esc is Cancel", kEdit, VK_ESCAPE, "Cancel", IDCANCEL},
      {"Close is Cancel", kList, 0, "Cancel", IDCANCEL},
      {"Space presses the focused button", IDOK, VK_SPACE, "OK", IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDialog dlg;
    ScopedModalHook hook([&](CDialog& d) {
      d.GetDlgItem(c.focus)->SetFocus();
      if (c.key) vmx::win::PressKey(d, c.key);
      else vmx::win::CloseWindow(d);
    });
    EXPECT_EQ(dlg.DoModal(), c.result);
    EXPECT_EQ(dlg.log.back(), c.logged);
  }
}

TEST_F(Dialog, HiddenAndDisabledControlsCannotBePressed) {
  TestDialog dlg;
  ScopedModalHook hook([&](CDialog& d) {
    EXPECT_FALSE(d.GetDlgItem(kHidden)->IsWindowVisible());
    EXPECT_FALSE(d.GetDlgItem(kDisabled)->IsWindowEnabled());
    Click(d, kHidden);
    Click(d, kDisabled);
    EXPECT_TRUE(d.GetDlgItem(kDisabled)->EnableWindow(TRUE));  // it was disabled
    EXPECT_TRUE(d.GetDlgItem(kDisabled)->IsWindowEnabled());
    d.GetDlgItem(kHidden)->ShowWindow(SW_SHOW);
    Click(d, kHidden);
    d.EndDialog(IDOK);
  });
  dlg.DoModal();
  EXPECT_EQ(dlg.log, (Log{"init", "hidden clicked"}));
}

TEST_F(Dialog, ListAndComboNotifyOnlyWhatTheUserDoes) {
  TestDialog dlg;
  ScopedModalHook hook([&](CDialog& d) {
    EXPECT_EQ(dlg.m_list.GetCurSel(), LB_ERR);
    EXPECT_EQ(dlg.m_combo.GetCurSel(), CB_ERR);  // filling a list selects nothing
    dlg.m_list.SetCurSel(2);
    dlg.m_combo.SetCurSel(1);
    EXPECT_EQ(dlg.m_list.GetCurSel(), 2);
    EXPECT_EQ(dlg.m_combo.GetCurSel(), 1);
    vmx::win::SelectItem(d, kCombo, 2);
    vmx::win::DoubleClickItem(d, kList, 0);
    std::string text;
    EXPECT_EQ(dlg.m_list.GetText(0, text), 3);
    EXPECT_EQ(text, "one");
    dlg.m_list.InsertString(0, "zero");
    dlg.m_list.ResetContent();
    EXPECT_EQ(dlg.m_list.GetCount(), 0);
    dlg.m_combo.SetCurSel(-1);
    EXPECT_EQ(dlg.m_combo.GetCurSel(), CB_ERR);
    d.EndDialog(IDOK);
  });
  dlg.DoModal();
  EXPECT_EQ(dlg.log, (Log{"init", "CBN_SELCHANGE", "LBN_SELCHANGE", "LBN_DBLCLK"}));
}

TEST_F(Dialog, EditTextIntegersAndTheProgramsOwnChangesNotify) {
  TestDialog dlg;
  ScopedModalHook hook([&](CDialog& d) {
    d.SetDlgItemInt(kEdit, -12);
    BOOL ok = FALSE;
    EXPECT_EQ(d.GetDlgItemInt(kEdit, &ok), -12);
    EXPECT_TRUE(ok);
    d.SetDlgItemText(kEdit, " 7x");
    d.GetDlgItemInt(kEdit, &ok);
    EXPECT_FALSE(ok);
    d.SetDlgItemText(kEdit, "-5");
    EXPECT_EQ(d.GetDlgItemInt(kEdit, &ok, FALSE), 0);
    EXPECT_FALSE(ok);  // no sign when unsigned
    d.EndDialog(IDOK);
  });
  dlg.DoModal();
  EXPECT_EQ(dlg.log, (Log{"init", "EN_UPDATE -12", "EN_UPDATE  7x", "EN_UPDATE -5"}));
}

TEST_F(Dialog, ScrollBarReportsCodesAndMovesOnlyWhenTold) {
  struct Case {
    const char* name;
    UINT code;
    int pos;
    bool handlerSets;
    Log logged;
    int after;
  } cases[] = {
      {"arrow right", SB_LINERIGHT, 0, false, {"scroll 1 50", "scroll 8 0"}, 50},
      {"arrow left", SB_LINELEFT, 0, false, {"scroll 0 50", "scroll 8 0"}, 50},
      {"shaft left", SB_PAGELEFT, 0, false, {"scroll 2 50", "scroll 8 0"}, 50},
      {"shaft right", SB_PAGERIGHT, 0, false, {"scroll 3 50", "scroll 8 0"}, 50},
      {"home", SB_LEFT, 0, false, {"scroll 6 50", "scroll 8 0"}, 50},
      {"end", SB_RIGHT, 0, false, {"scroll 7 50", "scroll 8 0"}, 50},
      {"thumb dragged, handler sets it", SB_THUMBPOSITION, 70, true,
       {"scroll 5 70", "scroll 4 70", "scroll 8 0"}, 70},
      {"thumb dragged, handler ignores it", SB_THUMBPOSITION, 70, false,
       {"scroll 5 70", "scroll 4 70", "scroll 8 0"}, 50},
      {"thumb let go where it was", SB_THUMBPOSITION, 50, true, {"scroll 4 50", "scroll 8 0"}, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDialog dlg;
    dlg.setPositionOnThumb = c.handlerSets;
    ScopedModalHook hook([&](CDialog& d) {
      dlg.log.clear();
      vmx::win::Scroll(d, kBar, c.code, c.pos);
      EXPECT_EQ(dlg.log, c.logged);
      EXPECT_EQ(dlg.m_bar.GetScrollPos(), c.after);
      d.EndDialog(IDOK);
    });
    dlg.DoModal();
  }
}

TEST_F(Dialog, DisabledScrollBarSendsNothingAndPositionsStayInRange) {
  TestDialog dlg;
  ScopedModalHook hook([&](CDialog& d) {
    dlg.m_bar.EnableScrollBar(ESB_DISABLE_BOTH);
    dlg.log.clear();
    vmx::win::Scroll(d, kBar, SB_LINERIGHT);
    EXPECT_TRUE(dlg.log.empty());
    EXPECT_EQ(dlg.m_bar.SetScrollPos(500), 50);
    EXPECT_EQ(dlg.m_bar.GetScrollPos(), 100);
    int lo = 0, hi = 0;
    dlg.m_bar.GetScrollRange(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    d.EndDialog(IDOK);
  });
  dlg.DoModal();
}

TEST_F(Dialog, ModelessDialogStaysUpUntilDestroyed) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Create(kTemplate));
  EXPECT_TRUE(dlg.IsWindowVisible());
  vmx::win::PressKey(dlg, VK_ESCAPE);
  EXPECT_TRUE(dlg.IsEnded());
  EXPECT_TRUE(dlg.IsWindowVisible());  // ending a modeless dialog leaves it to its owner
  EXPECT_EQ(vmx::win::OpenWindowCount(), 1);
  EXPECT_TRUE(dlg.DestroyWindow());
  EXPECT_EQ(vmx::win::OpenWindowCount(), 0);
  EXPECT_FALSE(dlg.DestroyWindow());
}

TEST_F(Dialog, ModalDialogWithoutParentIsOwnedByTheMainWindow) {
  CWinApp app("Velmorax");
  TestDialog panel;
  ASSERT_TRUE(panel.Create(kTemplate));
  app.m_pMainWnd = &panel;
  TestDialog dlg;
  ScopedModalHook hook([&](CDialog& d) {
    EXPECT_EQ(d.GetParent(), &panel);
    d.EndDialog(IDOK);
  });
  dlg.DoModal();
  panel.DestroyWindow();
  EXPECT_EQ(app.m_pMainWnd, nullptr);  // the main window is forgotten when it goes
}

}  // namespace
