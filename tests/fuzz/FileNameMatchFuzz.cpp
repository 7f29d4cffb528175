// Any pattern against any name: input is pattern, NUL, name.
#include <string_view>

#include "platform/FindFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const auto nul = all.find('\0');
  const std::string_view pattern = all.substr(0, nul);
  const std::string_view name = nul == std::string_view::npos ? all : all.substr(nul + 1);
  const bool exact = vmx::MatchFileName(pattern, name);
  const bool folded = vmx::MatchFileName(pattern, name, vmx::kFindIgnoreCase);
  VMX_FUZZ_CHECK(!exact || folded);  // ignoring case only ever adds matches
  VMX_FUZZ_CHECK(vmx::MatchFileName(name, name, vmx::kFindLiteral));
  if (pattern.find_first_of("*?") == std::string_view::npos && pattern != "*.*" &&
      (pattern.empty() || pattern.back() != '.'))
    VMX_FUZZ_CHECK(exact == (pattern == name));  // no wildcard: a plain comparison
  return 0;
}
