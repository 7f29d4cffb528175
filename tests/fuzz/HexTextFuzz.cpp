// Arbitrary bytes as hex text: a refusal names a place inside the text, and
// whatever is read, or the input itself taken as a dump, written as hex text
// reads back as the same bytes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dump/HexText.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::vector<std::uint8_t> ReadBack(const std::string& text) {
  std::vector<std::uint8_t> out;
  vmx::dump::HexError error;
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  VMX_FUZZ_CHECK(vmx::dump::ReadHexText(bytes, out, error));
  VMX_FUZZ_CHECK(vmx::dump::LooksLikeHexText(bytes) == !out.empty());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vmx::dump;
  const std::span<const std::uint8_t> input(data, size);
  std::vector<std::uint8_t> read;
  HexError error;
  if (ReadHexText(input, read, error)) {
    VMX_FUZZ_CHECK(read.size() <= size / 2);
    VMX_FUZZ_CHECK(ReadBack(WriteHexText(read)) == read);
  } else {
    VMX_FUZZ_CHECK(read.empty() && error.line >= 1 && error.column >= 1 && error.column <= size + 1);
    VMX_FUZZ_CHECK(!HexErrorText(error, size % 2 == 0).empty());
  }
  const std::vector<std::uint8_t> dump(input.begin(), input.end());
  VMX_FUZZ_CHECK(ReadBack(WriteHexText(dump)) == dump);
  return 0;
}
