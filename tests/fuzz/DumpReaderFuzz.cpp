// Arbitrary bytes through the dump reader, fed in blocks whose sizes the
// input's first byte chooses. Checks that the items tile the input (every
// byte in exactly one message or one fault, in order), that the blocks make
// no difference, that describing and telling each item holds up, and that
// counting (whole messages as bytes, checked without a summary) judges each
// message as describing it does.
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

  // Counting, in the same blocks: each whole message within a block as its bytes.
  struct Counted {
    std::uint64_t offset, length;
    Check check;
  };
  std::vector<Counted> counted;
  Reader counter([&](const Item& item) { counted.push_back({item.offset, item.length, CheckOf(item)}); },
                 [&](std::uint64_t offset, std::span<const std::uint8_t> m) {
                   VMX_FUZZ_CHECK(m.data() == data + offset);
                   counted.push_back({offset, m.size(), CheckOfMessage(m)});
                 });
  for (std::size_t at = 0; at < size; at += step) counter.Feed(input.subspan(at, std::min(step, size - at)));
  counter.Finish();

  VMX_FUZZ_CHECK(blocks.size() == whole.size());
  VMX_FUZZ_CHECK(counted.size() == whole.size());
  std::uint64_t next = 0;
  Tally tally;
  std::vector<std::uint64_t> problems;  // where the faults and failing checksums are
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const Item& a = whole[i];
    const Item& b = blocks[i];
    VMX_FUZZ_CHECK(a.offset == next && a.length > 0);
    next += a.length;
    VMX_FUZZ_CHECK(a.fault == b.fault && a.offset == b.offset && a.length == b.length && a.at == b.at);
    VMX_FUZZ_CHECK(a.status == b.status);
    VMX_FUZZ_CHECK(a.summary.head == b.summary.head && a.summary.sum == b.summary.sum &&
                   a.summary.xorAll == b.summary.xorAll && a.summary.last == b.summary.last &&
                   a.summary.headSize == b.summary.headSize && a.summary.names == b.summary.names);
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
    const Counted& c = counted[i];
    VMX_FUZZ_CHECK(c.offset == a.offset && c.length == a.length);
    VMX_FUZZ_CHECK(c.check.rule == d.check.rule && c.check.valid == d.check.valid && c.check.found == d.check.found &&
                   c.check.expected == d.check.expected);
    const std::uint64_t index = tally.Add(a, d);
    if (a.fault != Fault::None || (d.check.rule != Rule::None && !d.check.valid)) problems.push_back(a.offset);
    VMX_FUZZ_CHECK(!ItemLine(index, a, d, i % 2 == 0).empty());
    VMX_FUZZ_CHECK(!JsonItem(index, a, d).empty());
    NameLines(d);
  }
  VMX_FUZZ_CHECK(next == size);
  VMX_FUZZ_CHECK(tally.messages + tally.faults == whole.size());
  std::vector<std::uint64_t> told;
  const Tally counts[] = {Inspect(input), InspectProblems(input, [&](std::uint64_t, const Item& item, const Description&) {
                            told.push_back(item.offset);
                          })};
  for (const Tally& c : counts)
    VMX_FUZZ_CHECK(c.messages == tally.messages && c.valid == tally.valid && c.errors == tally.errors &&
                   c.faults == tally.faults && c.errorsByRule == tally.errorsByRule);
  VMX_FUZZ_CHECK(told == problems);
  SummaryLine(tally, true);
  return 0;
}
