#include "platform/Task.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vmx {

long g_taskNumberOverride = -1;

unsigned TaskNumber() {
  if (g_taskNumberOverride >= 0) return static_cast<unsigned>(g_taskNumberOverride % 1000000);
  return static_cast<unsigned>(::getpid()) % 1000000u;
}

bool CurrentDirectory(std::string& dir) {
  std::vector<char> buf(256);
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) {
      dir = buf.data();
      return true;
    }
    if (errno != ERANGE) return false;
    buf.resize(buf.size() * 2);
  }
}

namespace {
std::string g_startDir;
}  // namespace

void RecordStartDirectory() {
  if (!CurrentDirectory(g_startDir)) g_startDir.clear();
}

const std::string& StartDirectory() { return g_startDir; }

}  // namespace vmx
