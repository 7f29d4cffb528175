#include "tests/app/win/support/ReceiveFixture.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "request/win/RequestDialog.h"
#include "res/ResourceIds.h"
#include "tests/support/SourceDir.h"

namespace apptest {

namespace fs = std::filesystem;

void ReceiveTest::SetUp() {
  AppTest::SetUp();
  // The program starts in the test's folder, with nothing of the machine's
  // own along PATH or in the user's configuration.
  char here[4096];
  oldCwd = ::getcwd(here, sizeof here) ? here : "/";
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  if (const char* p = std::getenv("PATH")) oldPath = p;
  ::setenv("PATH", "", 1);
  ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  fs::copy_file(vmx::test::SourceDir() + "/res/bulkreq.ini", dir + "/bulkreq.ini");
}

void ReceiveTest::TearDown() {
  AppTest::TearDown();
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("PATH", oldPath.c_str(), 1);
  ASSERT_EQ(::chdir(oldCwd.c_str()), 0);
}

void ReceiveTest::StartWith(int out, int in) {
  WriteSettings("[MIDI device ID]\nOut=" + std::to_string(out) + "\nIn=" + std::to_string(in) + "\n");
  Start();
  ui.Clear();
}

namespace {
int Find(const CListBox& list, const std::string& text) {
  for (int i = 0; i < list.GetCount(); ++i) {
    std::string t;
    list.GetText(i, t);
    if (t == text) return i;
  }
  ADD_FAILURE() << "no entry " << text;
  return 0;
}
}  // namespace

void ReceiveTest::Rcv(const std::string& device, const std::string& kind) {
  vmx::win::ScopedModalHook hook([&](CDialog& d) {
    auto& request = dynamic_cast<CRequestDialog&>(d);
    vmx::win::SelectItem(d, IDC_DEVICELIST, Find(request.m_deviceList, device));
    vmx::win::SelectItem(d, IDC_KINDLIST, Find(request.m_kindList, kind));
    vmx::win::Click(d, IDOK);
  });
  vmx::win::Click(*Panel(), IDC_RCV);
}

void ReceiveTest::TickUntil(LONG bytes, int pauseMs, int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Panel()->m_lReceived < bytes && std::chrono::steady_clock::now() < until) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  EXPECT_EQ(Panel()->m_lReceived, bytes);
}

void ReceiveTest::Stop(std::optional<std::string> saveAs) {
  ui.QueueFileDialogAnswer(std::move(saveAs));
  vmx::win::Click(*Panel(), IDC_STOP);
}

std::string ReceiveTest::Counted(LONG n) {
  return "受信が終了したら受信停止ボタンを押してください\n" + std::to_string(n) + " バイト受信";
}

std::vector<std::string> ReceiveTest::TempFiles() const {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("bk", 0) == 0) out.push_back(e.path().filename().string());
  return out;
}

bool ReceiveTest::Receiving() const {
  const bool state = Panel()->m_bReceiving;
  for (int id : {IDC_RCV, IDC_SEND, IDC_KEYBOARD, IDC_PORT, IDC_HEXDUMP})
    EXPECT_EQ(Panel()->GetDlgItem(id)->IsWindowEnabled() != FALSE, !state) << id;
  EXPECT_EQ(Panel()->GetDlgItem(IDC_STOP)->IsWindowEnabled() != FALSE, state);
  EXPECT_TRUE(Panel()->GetDlgItem(IDC_HELP)->IsWindowEnabled());
  EXPECT_TRUE(Panel()->GetDlgItem(IDCANCEL)->IsWindowEnabled());
  EXPECT_EQ(vmx::win::FocusedControlId(*Panel()), state ? IDC_STOP : IDC_SEND);
  if (!state) {
    EXPECT_EQ(vmx::win::TimerInterval(*Panel(), 1), 0u);
  }
  return state;
}

int ReceiveTest::FileDialogs() const {
  int n = 0;
  for (const auto& e : ui.events) n += e.kind == vmx::RecordingServices::Kind::FileDialog;
  return n;
}

}  // namespace apptest
