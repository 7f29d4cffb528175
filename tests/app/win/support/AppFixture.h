// Starts the program as its main() does, with a settings file of the test's
// own, the built-in MIDI devices only and the user-facing services recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/win/ControlPanel.h"
#include "app/win/SysExApp.h"
#include "platform/UserServices.h"

namespace apptest {

// Device numbers of the built-in devices when the system has no ports.
constexpr int kLoopback = 0;
constexpr int kMissingDevice = 57;

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the settings file before the start.
  void WriteSettings(const std::string& text);
  std::string ReadSettings() const;
  // InitInstance with the events handled; the panel is then up.
  void Start();
  // ExitInstance's code (the settings are written).
  int Exit();
  CControlPanel* Panel() const { return app ? static_cast<CControlPanel*>(app->m_pMainWnd) : nullptr; }

  std::string dir;
  std::string ini;
  std::unique_ptr<CSysExApp> app;
  vmx::ScopedRecordingServices ui;
};

}  // namespace apptest
