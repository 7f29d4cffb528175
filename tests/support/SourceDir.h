// The repository's root, for tests that read its files (res/, the sources):
// VMX_SOURCE_DIR, which CTest sets, or else the root the test was built
// from, so that a test started by hand finds them too.
#pragma once

#include <string>

namespace vmx::test {

std::string SourceDir();

}  // namespace vmx::test
