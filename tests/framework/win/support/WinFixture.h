// A window system for the test and a dialog template of its own (9001)
// holding one control of each kind.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/win/Controls.h"
#include "framework/win/Dialog.h"
#include "framework/win/DialogTemplate.h"
#include "framework/win/TestSeams.h"
#include "framework/win/WinApp.h"

namespace wintest {

constexpr int kTemplate = 9001;
// The ids stay clear of IDOK (1) and IDCANCEL (2), which the template uses too.
constexpr int kEdit = 10, kList = 11, kCombo = 12, kBar = 13, kLabel = 14, kHidden = 15, kDisabled = 16;

void RegisterTestTemplate();

// Records what reaches its handler table, as text.
class TestDialog : public CDialog {
 public:
  TestDialog() : CDialog(kTemplate) {}
  std::vector<std::string> log;
  bool setPositionOnThumb = false;
  // Returned from OnInitDialog: TRUE leaves the first focus to the dialog system, FALSE says the
  // handler has set it.
  bool initResult = TRUE;
  // Read during creation, so it has to be set before Create or DoModal.
  bool endInInit = false;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnEditUpdate() { log.push_back("EN_UPDATE " + GetDlgItemText(kEdit)); }
  void OnListChange() { log.push_back("LBN_SELCHANGE"); }
  void OnListDouble() { log.push_back("LBN_DBLCLK"); }
  void OnComboChange() { log.push_back("CBN_SELCHANGE"); }
  void OnHidden() { log.push_back("hidden clicked"); }
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  void OnTimer(UINT id) {
    log.push_back("timer " + std::to_string(id));
    // Calling an empty std::function would throw. The entry is logged first, so it stands even if
    // onTimer throws.
    if (onTimer) onTimer(id);
  }
  std::function<void(UINT)> onTimer;

  CListBox m_list;
  CComboBox m_combo;
  CScrollBar m_bar;

 protected:
  bool OnWndMsg(vmx::Msg& m) override;
};

// A derived fixture with its own SetUp has to call this one first, as no window can be made before
// the application exists.
class WinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vmx::win::EnsureApplication(RegisterTestTemplate);
    vmx::win::ResetQuit();
  }
  // Handles what is still pending, so that it does not run into the next test.
  void TearDown() override { vmx::win::ProcessEvents(); }
};

}  // namespace wintest
