#include "app/SysExApp.h"
#include "cli/Cli.h"
#include "framework/win/WinApp.h"
#include "res/Resources.h"

static CSysExApp theApp;

int main(int argc, char** argv) {
  // With a command the program works in the terminal, before anything of Qt
  // exists, so no display is needed.
  if (vmx::cli::WantsTerminal(argc, argv)) return vmx::cli::Run(argc, argv);
  vmx::res::Install();
  return AfxWinMain(argc, argv);
}
