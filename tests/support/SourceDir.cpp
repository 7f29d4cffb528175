/*
 * Looks the folder up on each call; an empty variable counts as unset.
 */
#include "tests/support/SourceDir.h"

#include <cstdlib>

namespace vmx::test {

std::string SourceDir() {
  if (const char* dir = std::getenv("VMX_SOURCE_DIR"); dir && *dir) return dir;
  return VMX_BUILT_SOURCE_DIR;
}

}  // namespace vmx::test
