#include "platform/Folders.h"

#include <cstdlib>
#include <filesystem>

#include "platform/Text.h"

#ifndef VMX_DATA_FROM_BINDIR
#error "cmake/Vmx.cmake defines where the data folder lies from the executable"
#endif
#if !defined(VMX_LIBEXEC_SUBDIR) || !defined(VMX_DATA_FROM_LIBEXECDIR)
#error "cmake/Vmx.cmake defines where the window program and the data lie from it"
#endif

namespace vmx {

std::string UserConfigDirectory() {
  std::string dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    dir = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
    dir = home;
    AppendPath(dir, ".config");
  } else {
    return {};
  }
  return AppendPath(dir, "velmorax");
}

std::string UserStateDirectory() {
  std::string dir;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/') {
    dir = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
    dir = home;
    AppendPath(dir, ".local/state");
  } else {
    return {};
  }
  return AppendPath(dir, "velmorax");
}

std::string ExecutablePath() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

std::string ProgramDataDirectoryFor(const std::string& exe) {
  const std::filesystem::path dir = std::filesystem::path(exe).parent_path();
  const bool windowProgram = dir.generic_string().ends_with("/" VMX_LIBEXEC_SUBDIR);
  return (dir / (windowProgram ? VMX_DATA_FROM_LIBEXECDIR : VMX_DATA_FROM_BINDIR)).lexically_normal().string();
}

std::string ProgramDataDirectory() {
  const std::string exe = ExecutablePath();
  return exe.empty() ? std::string() : ProgramDataDirectoryFor(exe);
}

}  // namespace vmx
