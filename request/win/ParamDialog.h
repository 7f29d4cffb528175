// The parameter dialog (template 901): the value of one parameter of a dump
// request, typed into an edit or set with a scroll bar, accepted only as a
// whole number within the parameter's range. It answers the request reader's
// questions (vmx::ParamPrompt), one modal run per parameter.
#pragma once

#include <cstdint>
#include <string>

#include "framework/win/Controls.h"
#include "framework/win/Dialog.h"
#include "request/ParamInput.h"
#include "request/ParamPrompt.h"

// A scroll bar that knows its range and page step and turns scroll codes into
// positions (request/ParamInput.h has the arithmetic).
class CStepScrollBar : public CScrollBar {
 public:
  CStepScrollBar() = default;
  explicit CStepScrollBar(short page) : m_nPage(page) {}

  // Stores the range and gives it to the control.
  virtual void SetRange(short minPos, short maxPos, BOOL redraw);
  void SetPage(short page) { m_nPage = page; }
  // FALSE at once when bar is another scroll bar; otherwise moves the
  // position by the code and returns TRUE.
  BOOL HandleHScroll(UINT code, UINT thumb, CScrollBar* bar);
  BOOL HandleVScroll(UINT code, UINT thumb, CScrollBar* bar);

  short m_nMin = 0;
  short m_nMax = 0;
  short m_nPage = 1;

 private:
  BOOL Handle(UINT code, UINT thumb, CScrollBar* bar, bool vertical);
};

class CParamDialog : public CDialog, public vmx::ParamPrompt {
 public:
  static constexpr std::size_t kLabelChars = 41;

  explicit CParamDialog(CWnd* parent = nullptr);

  // pageStep 0: a tenth of the range, at least 1; initial 0: the minimum.
  void Setup(const std::string& label, short min, short max, BOOL scrollBar, short pageStep, short initial);
  short GetValue() const { return m_nValue; }

  // One run of the dialog for the question, with the scroll bar and the
  // question's own page step; nothing when the user cancelled.
  std::optional<std::int16_t> Ask(const vmx::ParamQuestion& question) override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  std::string m_szLabel;
  short m_nMin = 0;
  short m_nMax = 0;
  short m_nValue = 0;
  short m_nPageStep = 1;
  short m_nInitial = 0;
  BOOL m_bScrollBar = FALSE;
  CStepScrollBar m_scrollBar;

 protected:
  bool OnWndMsg(vmx::Msg& m) override;

 private:
  void OnUpdateValue();
  void OnHScroll(UINT code, UINT thumb, CScrollBar* bar);
  // The information beep and the caret back in the edit.
  void RefuseValue(bool selectAll);
};
