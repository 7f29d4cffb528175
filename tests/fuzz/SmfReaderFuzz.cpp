// Arbitrary bytes as a MIDI file. A refusal names an offset inside the file;
// what is read is in time order and what it yields written again reads back
// as the same bytes at the same times, rounded up to the writer's tick.
#include <cstdint>
#include <span>
#include <vector>

#include "dump/Smf.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vmx::dump;
  const std::span<const std::uint8_t> input(data, size);
  std::vector<TimedMessage> read;
  SmfError error;
  if (!ReadSmf(input, read, error)) {
    VMX_FUZZ_CHECK(read.empty() && error.offset <= size);
    VMX_FUZZ_CHECK(!SmfErrorText(error, size % 2 == 0).empty());
    return 0;
  }
  VMX_FUZZ_CHECK(IsSmf(input));
  std::uint64_t last = 0;
  for (const TimedMessage& m : read) {
    VMX_FUZZ_CHECK(!m.bytes.empty() && m.bytes.size() <= size);
    VMX_FUZZ_CHECK(m.escape || m.bytes[0] == 0xF0);
    VMX_FUZZ_CHECK(m.micros >= last);
    last = m.micros;
  }
  // Times past what the writer keeps are not compared.
  if (last > (1ull << 40)) return 0;
  std::vector<TimedMessage> again;
  VMX_FUZZ_CHECK(ReadSmf(WriteSmf(read), again, error));
  VMX_FUZZ_CHECK(again.size() == read.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    VMX_FUZZ_CHECK(again[i].bytes == read[i].bytes);
    VMX_FUZZ_CHECK(again[i].micros == (read[i].micros + 99) / 100 * 100);
  }
  return 0;
}
