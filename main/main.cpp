#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "cli/Cli.h"
#include "platform/Folders.h"

#ifdef VMX_WINDOW_FROM_BINDIR
// The window program of the same prefix (libexec/velmorax/), found from where
// this executable lies and from nothing outside input can change.
static std::string WindowProgram() {
  // Unknown (no /proc): none, rather than a path the current folder decides.
  const std::string exe = vmx::ExecutablePath();
  if (exe.empty()) return {};
  return (std::filesystem::path(exe).parent_path() / VMX_WINDOW_FROM_BINDIR).lexically_normal().string();
}
#endif

int main(int argc, char** argv) {
  // The terminal commands run in this Qt-free program, so a command never
  // pays for loading Qt and needs no display.
  if (vmx::cli::WantsTerminal(argc, argv)) return vmx::cli::Run(argc, argv);
#ifdef VMX_WINDOW_FROM_BINDIR
  // The windows replace this process: the same process id and arguments
  // (argv[0] too, which names the windows' class for the desktop).
  const std::string program = WindowProgram();
  if (program.empty()) return vmx::cli::NoWindows(VMX_WINDOW_FROM_BINDIR, ENOENT);
  ::execv(program.c_str(), argv);
  return vmx::cli::NoWindows(program, errno);
#else
  return vmx::cli::NoWindows({}, 0);
#endif
}
