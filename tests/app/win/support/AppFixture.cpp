#include "tests/app/win/support/AppFixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/win/FileDialog.h"
#include "framework/win/TestSeams.h"
#include "platform/midi/MidiTesting.h"
#include "res/Resources.h"

namespace apptest {

void AppTest::SetUp() {
  vmx::win::ResetFileDialogFolder();
  vmx::win::EnsureApplication(vmx::res::Install);
  vmx::win::ResetQuit();
  vmx::midi::InstallSystemDriver(nullptr);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir = (std::filesystem::temp_directory_path() /
         ("vmx-app-" + std::to_string(::getpid()) + "-" + info->name()))
            .string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ini = dir + "/config/velmorax/velmorax.ini";
  ::setenv("VELMORAX_INI", ini.c_str(), 1);
}

void AppTest::TearDown() {
  if (CControlPanel* panel = Panel()) panel->Shutdown();
  app.reset();
  vmx::win::ProcessEvents();
  vmx::win::ResetQuit();
  vmx::midi::ResetMidiSystem();
  ::unsetenv("VELMORAX_INI");
  std::filesystem::remove_all(dir);
}

void AppTest::WriteSettings(const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(ini).parent_path());
  std::ofstream(ini) << text;
}

std::string AppTest::ReadSettings() const {
  std::ifstream in(ini);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void AppTest::Start() {
  app = std::make_unique<CSysExApp>();
  ASSERT_TRUE(app->InitInstance());
  vmx::win::ProcessEvents();
  ASSERT_NE(Panel(), nullptr);
}

int AppTest::Exit() { return app->ExitInstance(); }

}  // namespace apptest
