// The application object: start-up, the four settings, shut-down.
#pragma once

#include <memory>
#include <string>

#include "framework/win/WinApp.h"
#include "midi/SendSettings.h"

class CSysExApp : public CWinApp {
 public:
  CSysExApp();

  BOOL InitInstance() override;
  // Writes the settings. The exit code: 0, or 1 when they could not be written.
  int ExitInstance() override;
  // An end from outside: a reception is stopped and its recording kept under
  // its temporary name for the next start to tell, then ExitInstance; during
  // a send, once the instrument is left outside any message.
  int OnEndRequested(int signal) override;
  // A command of the panel or a window ran out of memory: a box says so.
  void OnOutOfMemory() override;

  void SetDeviceIds(int outDevice, int inDevice);
  int GetOutDeviceId() const { return m_nOutDeviceId; }
  int GetInDeviceId() const { return m_nInDeviceId; }
  // The chosen ports' names, kept beside their numbers so that the choice
  // follows its port when others come or go; "" when none is known.
  void SetPortNames(const std::string& outName, const std::string& inName);
  const std::string& GetOutPortName() const { return m_outName; }
  const std::string& GetInPortName() const { return m_inName; }
  void SetPosition(int x, int y);
  int GetPosX() const { return m_nPosX; }
  int GetPosY() const { return m_nPosY; }
  const char* GetStartDir() const { return m_szStartDir.c_str(); }

  short m_nOutDeviceId;
  short m_nInDeviceId;
  short m_nPosX;
  short m_nPosY;
  std::string m_szStartDir;
  std::string m_outName;
  std::string m_inName;
  // The settings file exists but could not be read: told at start, never
  // written over at exit.
  bool m_settingsUnreadable = false;
  // A dump file the program was opened with (velmorax FILE, a desktop's
  // "open with"): SEND's first file dialog preselects it. Nothing is sent for it.
  std::string m_openFile;
  // The recording an end from outside left under its temporary name; "" for none.
  std::string m_keptRecording;
  // [Send] of the settings file: the pause after each message of SEND and
  // the pace of the ports, for as long as the program runs.
  vmx::SendSettings m_send;
  std::unique_ptr<vmx::ScopedSendRate> m_sendRate;

 private:
  // A stored number that does not fit its 16-bit field counts as junk.
  short ReadSetting(const char* section, const char* key, short def) const;
};
