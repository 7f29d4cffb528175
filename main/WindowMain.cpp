// The window program. velmorax hands itself over to it when no command is
// given; started by hand with a command, it runs the command as velmorax does.
#include "app/win/SysExApp.h"
#include "cli/Cli.h"
#include "framework/win/WinApp.h"
#include "res/Resources.h"

static CSysExApp theApp;

int main(int argc, char** argv) {
  if (vmx::cli::WantsTerminal(argc, argv)) return vmx::cli::Run(argc, argv);
  vmx::res::Install();
  // The desktop knows the program by velmorax's name (its entry, icon and
  // windows' class), not by this executable's.
  theApp.m_strExeName = "velmorax";
  theApp.m_openFile = vmx::cli::FileToOpen(argc, argv);
  return AfxWinMain(argc, argv);
}
