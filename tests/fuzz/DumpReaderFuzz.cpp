// Arbitrary bytes through the dump reader, fed in blocks whose sizes the
// input's first byte chooses. Checks that the items tile the input (every
// byte in exactly one message or one fault, in order), that the blocks make
// no difference, and that describing and telling each item holds up.
#include <cstdint>
#include <span>
#include <vector>

#include "dump/Report.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vmx::dump;
  const std::span<const std::uint8_t> input(data, size);
  const std::vector<Item> whole = ReadAll(input);

  std::vector<Item> blocks;
  Reader reader([&](const Item& item) { blocks.push_back(item); });
  const std::size_t step = size ? 1 + data[0] % 37 : 1;
  for (std::size_t at = 0; at < size; at += step) reader.Feed(input.subspan(at, std::min(step, size - at)));
  reader.Finish();

  VMX_FUZZ_CHECK(blocks.size() == whole.size());
  std::uint64_t next = 0;
  Tally tally;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const Item& a = whole[i];
    const Item& b = blocks[i];
    VMX_FUZZ_CHECK(a.offset == next && a.length > 0);
    next += a.length;
    VMX_FUZZ_CHECK(a.fault == b.fault && a.offset == b.offset && a.length == b.length && a.at == b.at);
    VMX_FUZZ_CHECK(a.summary.head == b.summary.head && a.summary.sum == b.summary.sum &&
                   a.summary.xorAll == b.summary.xorAll && a.summary.names == b.summary.names);
    // What each kind of item is made of.
    const std::uint8_t first = data[a.offset], last = data[a.offset + a.length - 1];
    switch (a.fault) {
      case Fault::None: VMX_FUZZ_CHECK(first == 0xF0 && last == 0xF7); break;
      case Fault::StatusInside: VMX_FUZZ_CHECK(first == 0xF0 && last == 0xF7 && data[a.at] == a.status); break;
      case Fault::NoEnd: VMX_FUZZ_CHECK(first == 0xF0 && a.at == a.offset + a.length); break;
      case Fault::StrayEnd: VMX_FUZZ_CHECK(a.length == 1 && first == 0xF7); break;
      case Fault::Outside: VMX_FUZZ_CHECK(first != 0xF0 && first != 0xF7); break;
    }
    const Description d = Describe(a);
    if (d.check.rule != Rule::None) VMX_FUZZ_CHECK(a.fault == Fault::None);
    const std::uint64_t index = tally.Add(a, d);
    VMX_FUZZ_CHECK(!ItemLine(index, a, d, i % 2 == 0).empty());
    VMX_FUZZ_CHECK(!JsonItem(index, a, d).empty());
    NameLines(d);
  }
  VMX_FUZZ_CHECK(next == size);
  VMX_FUZZ_CHECK(tally.messages + tally.faults == whole.size());
  SummaryLine(tally, true);
  return 0;
}
