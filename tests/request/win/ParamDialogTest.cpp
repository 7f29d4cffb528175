// The parameter dialog as a user meets it: what it opens with, the scroll bar
// and the edit, and what OK accepts.
#include <gtest/gtest.h>

#include <functional>

#include "framework/win/TestSeams.h"
#include "platform/UserServices.h"
#include "request/win/ParamDialog.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

namespace {

using vmx::win::Click;
using vmx::win::Scroll;
using vmx::win::ScopedModalHook;
using vmx::win::TypeText;
using Kind = vmx::RecordingServices::Kind;

class ParamDialog : public ::testing::Test {
 protected:
  void SetUp() override { vmx::win::EnsureApplication(vmx::res::Install); }

  // Runs a dialog for the range; work is done inside it, as a user would.
  int Run(short min, short max, const std::function<void(CParamDialog&)>& work) {
    dlg.Setup("VOICE NUMBER", min, max, TRUE, 0, 0);
    ScopedModalHook hook([&](CDialog&) { work(dlg); });
    return dlg.DoModal();
  }
  std::string Edit() const { return dlg.GetDlgItemText(IDC_PARAMVALUE); }
  int Thumb() { return dlg.m_scrollBar.GetScrollPos(); }
  int Beeps() const {
    int n = 0;
    for (const auto& e : ui.events) n += e.kind == Kind::Beep && e.type == MB_ICONASTERISK;
    return n;
  }

  vmx::ScopedRecordingServices ui;
  CParamDialog dlg;
};

TEST_F(ParamDialog, PageStepIsATenthOfTheRangeAndAtLeastOne) {
  struct Case {
    short min, max, page;
  } cases[] = {{0, 127, 12}, {0, 15, 1}, {0, 9, 1}, {10, 5, 1}, {-100, 100, 20}};
  for (const auto& c : cases) {
    CParamDialog d;
    d.Setup("X", c.min, c.max, TRUE, 0, 0);
    EXPECT_EQ(d.m_nPageStep, c.page) << c.min << ".." << c.max;
  }
  CParamDialog given;
  given.Setup("X", 0, 127, TRUE, 5, 0);
  EXPECT_EQ(given.m_nPageStep, 5);
}

TEST_F(ParamDialog, OpensAtTheMinimumWithTheLabelAndTheCaretInTheEdit) {
  EXPECT_EQ(Run(3, 127, [&](CParamDialog& d) {
              EXPECT_EQ(d.GetWindowText(), "パラメータ入力");
              EXPECT_EQ(d.GetDlgItemText(IDC_STATIC), "VOICE NUMBER");
              EXPECT_EQ(Edit(), "3");
              EXPECT_EQ(Thumb(), 3);
              EXPECT_TRUE(d.GetDlgItem(IDC_PARAMSCROLL)->IsWindowVisible());
              EXPECT_EQ(vmx::win::FocusedControlId(d), IDC_PARAMVALUE);
              Click(d, IDOK);
            }),
            IDOK);
  EXPECT_EQ(dlg.GetValue(), 3);
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(ParamDialog, TheScrollBarMovesByOneByThePageAndToTheThumbNeverOutOfRange) {
  Run(0, 127, [&](CParamDialog& d) {
    struct Step {
      UINT code;
      int thumb;
      const char* edit;
    } steps[] = {
        {SB_LINERIGHT, 0, "1"},  {SB_PAGERIGHT, 0, "13"}, {SB_LINELEFT, 0, "12"},
        {SB_PAGELEFT, 0, "0"},   {SB_LINELEFT, 0, "0"},   {SB_THUMBPOSITION, 120, "120"},
        {SB_PAGERIGHT, 0, "127"}, {SB_LINERIGHT, 0, "127"},
    };
    for (const auto& s : steps) {
      Scroll(d, IDC_PARAMSCROLL, s.code, s.thumb);
      EXPECT_EQ(Edit(), s.edit) << "code " << s.code;
      EXPECT_EQ(std::to_string(Thumb()), s.edit) << "code " << s.code;
    }
    Click(d, IDOK);
  });
  EXPECT_EQ(dlg.GetValue(), 127);
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(ParamDialog, ATypedValueLeavesTheThumbAndALaterScrollStartsFromIt) {
  Run(0, 127, [&](CParamDialog& d) {
    Scroll(d, IDC_PARAMSCROLL, SB_PAGERIGHT);  // 12
    TypeText(d, IDC_PARAMVALUE, "100");
    EXPECT_EQ(Thumb(), 12);
    EXPECT_EQ(dlg.m_nValue, 100);
    Scroll(d, IDC_PARAMSCROLL, SB_LINERIGHT);
    EXPECT_EQ(Edit(), "13");
    Click(d, IDOK);
  });
  EXPECT_EQ(dlg.GetValue(), 13);
}

TEST_F(ParamDialog, BadTextBeepsAtOnceAndOkWithItStaysOpen) {
  for (const char* text : {"128", "-1", "-", "", "abc", "40000"}) {
    ui.Clear();
    bool stayed = false;
    const int result = Run(0, 127, [&](CParamDialog& d) {
      TypeText(d, IDC_PARAMVALUE, text);
      EXPECT_EQ(Beeps(), 1) << '"' << text << '"';
      EXPECT_EQ(vmx::win::FocusedControlId(d), IDC_PARAMVALUE);
      Click(d, IDOK);
      stayed = !d.IsEnded();
      EXPECT_EQ(Beeps(), 2) << '"' << text << '"';
      EXPECT_EQ(vmx::win::FocusedControlId(d), IDC_PARAMVALUE);
      TypeText(d, IDC_PARAMVALUE, "64");
      Click(d, IDOK);
    });
    EXPECT_TRUE(stayed) << '"' << text << '"';
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.GetValue(), 64);
  }
}

TEST_F(ParamDialog, CancelAbandonsAndAnEmptyRangeAcceptsNothing) {
  vmx::ParamQuestion q{"BANK", 10, 5, 1};
  ScopedModalHook hook([&](CDialog& d) {
    for (const char* text : {"10", "5", "7"}) {
      TypeText(d, IDC_PARAMVALUE, text);
      Click(d, IDOK);
      EXPECT_FALSE(d.IsEnded()) << text;
    }
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(dlg.Ask(q), std::nullopt);
  EXPECT_EQ(hook.Calls(), 1);
}

TEST_F(ParamDialog, AnswersTheReadersQuestionWithTheValueChosen) {
  ScopedModalHook hook([&](CDialog& d) {
    EXPECT_EQ(d.GetDlgItemText(IDC_STATIC), "MIDI CHANNEL");
    TypeText(d, IDC_PARAMVALUE, "9");
    Click(d, IDOK);
  });
  EXPECT_EQ(dlg.Ask({"MIDI CHANNEL", 0, 15, 1}), 9);
}

}  // namespace
