#include <cstdio>

#include "cli/Cli.h"
#include "platform/Process.h"

// Before the program's static objects are built and before main, so that
// nothing the program starts can be handed one of descriptors 0-2.
__attribute__((constructor(101))) static void PrepareProcess() {
  vmx::FillClosedStandardDescriptors();
  vmx::IgnoreFileSizeSignal();
}

#ifdef VMX_WITH_WINDOWS
#include "app/win/SysExApp.h"
#include "framework/win/WinApp.h"
#include "res/Resources.h"

static CSysExApp theApp;
#endif

int main(int argc, char** argv) {
  // With a command the program works in the terminal, before anything of Qt
  // exists, so no display is needed.
  if (vmx::cli::WantsTerminal(argc, argv)) return vmx::cli::Run(argc, argv);
#ifdef VMX_WITH_WINDOWS
  vmx::res::Install();
  theApp.m_openFile = vmx::cli::FileToOpen(argc, argv);
  return AfxWinMain(argc, argv);
#else
  std::fputs("velmorax: built without windows; the terminal commands work (velmorax --help)\n", stderr);
  return 2;
#endif
}
