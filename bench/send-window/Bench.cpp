// SEND from the panel at the cable's rate, as a user starts it: while the
// dump goes out the window keeps handling its events, and the process must
// still mostly sleep (CPU / wall under 0.05) without losing time between
// blocks (wall / ideal under 1.01). The dump's size in bytes may be given
// (default 16 KiB, about 5 s; 1048576 takes 5.6 minutes). Runs on the
// platform QT_QPA_PLATFORM names (offscreen when unset; xcb under a display).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/win/ControlPanel.h"
#include "app/win/SysExApp.h"
#include "bench/BenchSupport.h"
#include "framework/win/TestSeams.h"
#include "platform/UserServices.h"
#include "platform/midi/Pacer.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

int main(int argc, char** argv) {
  const std::size_t size = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16384;
  bench::Bytes dump;
  while (dump.size() < size) {
    const auto m = bench::Messages(1, std::min<std::size_t>(250, std::max<std::size_t>(size - dump.size(), 3)));
    dump.insert(dump.end(), m.begin(), m.end());
  }
  const std::string path = bench::TempFile("window.syx", dump);
  const std::string ini = std::filesystem::temp_directory_path() / ("vmx-bench-" + std::to_string(::getpid()) + ".ini");
  ::setenv("VELMORAX_INI", ini.c_str(), 1);
  ::setenv("VELMORAX_MIDI_API", "none", 1);
  ::unsetenv("VELMORAX_MIDI_RATE");

  vmx::win::EnsureApplication(vmx::res::Install);
  vmx::ScopedRecordingServices ui;
  CSysExApp app;
  if (!app.InitInstance()) return 2;
  auto* panel = static_cast<CControlPanel*>(app.m_pMainWnd);
  CMidi probe;
  if (!panel->m_midi.OpenOut(bench::LoopbackOut(probe))) {
    std::fprintf(stderr, "cannot open the loopback: %s\n", panel->m_midi.m_status.text.c_str());
    return 2;
  }
  vmx::win::ProcessEvents();

  ui.QueueFileDialogAnswer(path);
  const double w0 = bench::WallSeconds(), c0 = bench::ProcessCpuSeconds();
  vmx::win::Click(*panel, IDC_SEND);
  const double wall = bench::WallSeconds() - w0, cpu = bench::ProcessCpuSeconds() - c0;
  const std::string status = panel->GetDlgItemText(IDC_STATUS);
  panel->Shutdown();
  app.ExitInstance();
  std::filesystem::remove(ini);

  const double ideal = static_cast<double>(dump.size()) / vmx::midi::kCableBytesPerSecond;
  std::printf("SEND from the panel, %zu bytes at %u bytes/s\n", dump.size(), vmx::midi::kCableBytesPerSecond);
  std::printf("  wall %.3f s, ideal %.3f s, process CPU %.4f s\n", wall, ideal, cpu);
  std::printf("  CPU / wall   %.5f  (target < 0.05)\n", cpu / wall);
  std::printf("  wall / ideal %.5f  (target < 1.01)\n", wall / ideal);
  std::printf("  status line: %s\n", status.c_str());
  return status == "送信が正常に終了しました" ? 0 : 1;
}
