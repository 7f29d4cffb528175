// The program started in a folder of the test's own with the shipped
// bulkreq.ini, timers fired by the test, and RCV, ticks and STOP as a user
// gives them: the request dialog answered through the modal hook, the save
// dialog through the recorder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/win/TestSeams.h"
#include "res/ResourceIds.h"
#include "tests/app/win/support/AppFixture.h"
#include "tests/support/Bytes.h"

namespace apptest {

using vmx::test::Bytes;
using vmx::test::Concat;
using vmx::test::Message;
using vmx::test::ReadAll;

inline constexpr const char* kUniversal = "Universal (any instrument)";
inline constexpr const char* kRecordOnly = "Record only, no request";

class ReceiveTest : public AppTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program with these ports in its settings.
  void StartWith(int out, int in);
  // RCV with the kind chosen in the request dialog.
  void Rcv(const std::string& device, const std::string& kind);
  void Tick() { vmx::win::FireTimer(*Panel(), 1); }
  // Ticks every pause until the total reaches bytes or timeout passes.
  void TickUntil(LONG bytes, int pauseMs = 5, int timeoutMs = 5000);
  // STOP, the save dialog answered with saveAs (nothing: Cancel).
  void Stop(std::optional<std::string> saveAs);

  std::string Status() const { return Panel()->GetDlgItemText(IDC_STATUS); }
  static std::string Counted(LONG n);
  // Names of the temporary receive files in the folder.
  std::vector<std::string> TempFiles() const;
  // Whether the panel receives, checking its buttons, focus and timer agree.
  bool Receiving() const;
  std::vector<std::string> Boxes() const { return ui.BoxTexts(); }
  int FileDialogs() const;

  vmx::win::ScopedManualTimers timers;
  std::string oldCwd, oldPath;
};

}  // namespace apptest
