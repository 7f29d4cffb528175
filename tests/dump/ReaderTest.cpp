// Framing: every fault named where it is, the items tiling the input, and
// the same items whatever blocks the input arrives in.
#include <gtest/gtest.h>

#include "dump/Families.h"
#include "dump/Reader.h"
#include "tests/support/Dumps.h"

namespace {

using vmx::dump::Fault;
using vmx::dump::Item;
using vmx::dump::ReadAll;
using vmx::test::dumps::Bytes;

// The expected item. An `at` left at 0 means that the case does not check it, as the comparison
// below skips zeros.
struct Want {
  Fault fault;
  std::uint64_t offset, length, at = 0;
};

// Writes the items as "{fault offset+length at position}", so that a wrong number of items shows
// what the reader made of the input.
std::string Show(const std::vector<Item>& items) {
  std::string s;
  for (const Item& i : items)
    s += "{" + std::to_string(static_cast<int>(i.fault)) + " " + std::to_string(i.offset) + "+" +
         std::to_string(i.length) + " at " + std::to_string(i.at) + "} ";
  return s;
}

// Loose bytes in a row make one item, but a stray F7 is an item of its own. For a status byte
// inside a message, `at` is where the first such byte stands. For a missing F7 it is where the
// message was cut: F0 01 02 followed by F0 gives 3. When a message has both faults, the missing F7
// wins: F0 01 90 02 gives 4, the end, and not 2.
TEST(Reader, NamesEachFramingFaultWhereItIs) {
  struct Case {
    const char* name;
    Bytes input;
    std::vector<Want> want;
  } cases[] = {
      {"one message", {0xF0, 0x01, 0xF7}, {{Fault::None, 0, 3}}},
      {"an empty message", {0xF0, 0xF7}, {{Fault::None, 0, 2}}},
      {"bytes before, between and after messages",
       {0x00, 0x01, 0xF0, 0x01, 0xF7, 0x05, 0xF0, 0xF7, 0x7F},
       {{Fault::Outside, 0, 2}, {Fault::None, 2, 3}, {Fault::Outside, 5, 1}, {Fault::None, 6, 2}, {Fault::Outside, 8, 1}}},
      {"an F7 without its F0", {0xF7, 0xF0, 0x01, 0xF7, 0xF7}, {{Fault::StrayEnd, 0, 1}, {Fault::None, 1, 3}, {Fault::StrayEnd, 4, 1}}},
      {"outside bytes then a stray F7", {0x01, 0x02, 0xF7}, {{Fault::Outside, 0, 2}, {Fault::StrayEnd, 2, 1}}},
      {"a note-on inside a message", {0xF0, 0x43, 0x90, 0x3C, 0x40, 0xF7}, {{Fault::StatusInside, 0, 6, 2}}},
      {"a real-time byte inside a message", {0xF0, 0x01, 0x02, 0xF8, 0xF7}, {{Fault::StatusInside, 0, 5, 3}}},
      {"the first of two status bytes is named", {0xF0, 0xB0, 0x01, 0xC0, 0xF7}, {{Fault::StatusInside, 0, 5, 1}}},
      {"an F0 before the F7", {0xF0, 0x01, 0x02, 0xF0, 0x03, 0xF7}, {{Fault::NoEnd, 0, 3, 3}, {Fault::None, 3, 3}}},
      {"the input ends inside a message", {0xF0, 0x01, 0x02}, {{Fault::NoEnd, 0, 3, 3}}},
      {"a lone F0", {0xF0}, {{Fault::NoEnd, 0, 1, 1}}},
      {"a status byte, then no F7", {0xF0, 0x01, 0x90, 0x02}, {{Fault::NoEnd, 0, 4, 4}}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Item> got = ReadAll(c.input);
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(got.size(), c.want.size()) << Show(got);
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].fault, c.want[i].fault) << i;
      EXPECT_EQ(got[i].offset, c.want[i].offset) << i;
      EXPECT_EQ(got[i].length, c.want[i].length) << i;
      // Zero can serve as "not checked" because a status byte or a cut comes after the message's
      // F0, so its position is at least 1.
      if (c.want[i].at) {
        EXPECT_EQ(got[i].at, c.want[i].at) << i;
      }
    }
  }
}

// What a reader makes of an input fed in the given block sizes (cycled).
std::vector<Item> ReadInBlocks(const Bytes& input, const std::vector<std::size_t>& sizes) {
  // The sizes must not be empty, since they are the divisor of the remainder below, and at least
  // one must be above zero or the loop would not end.
  std::vector<Item> items;
  vmx::dump::Reader reader([&](const Item& item) { items.push_back(item); });
  std::size_t at = 0;
  for (std::size_t k = 0; at < input.size(); ++k) {
    // The last block is trimmed to what is left. Nine bytes in sizes {3, 1} go as 3, 1, 3, 1 and
    // 1.
    const std::size_t n = std::min(sizes[k % sizes.size()], input.size() - at);
    reader.Feed(std::span(input).subspan(at, n));
    at += n;
  }
  // Feed cannot know that no more bytes will come, so a message still open is reported as cut only
  // once Finish is called.
  reader.Finish();
  return items;
}

void ExpectSame(const std::vector<Item>& a, const std::vector<Item>& b) {
  // Leaves only this helper when the sizes differ. The calling test goes on with its next block
  // sizes.
  ASSERT_EQ(a.size(), b.size()) << Show(a) << " / " << Show(b);
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].fault, b[i].fault);
    EXPECT_EQ(a[i].offset, b[i].offset);
    EXPECT_EQ(a[i].length, b[i].length);
    EXPECT_EQ(a[i].at, b[i].at);
    EXPECT_EQ(a[i].status, b[i].status);
    // The summary is gathered while the bytes pass through, so the head, the sums, the last byte
    // and the names are what a block edge in the middle of a message could spoil.
    EXPECT_EQ(a[i].summary.head, b[i].summary.head);
    EXPECT_EQ(a[i].summary.headSize, b[i].summary.headSize);
    EXPECT_EQ(a[i].summary.sum, b[i].summary.sum);
    EXPECT_EQ(a[i].summary.xorAll, b[i].summary.xorAll);
    EXPECT_EQ(a[i].summary.last, b[i].summary.last);
    EXPECT_EQ(a[i].summary.names, b[i].summary.names);
  }
}

TEST(Reader, BlocksOfAnySizeGiveTheSameItemsAndTheyTileTheInput) {
  namespace d = vmx::test::dumps;
  // Two loose bytes come first, so the bank is item 1, the one whose names are looked up at the
  // end. The rest mixes sound messages with each kind of fault, and the input stops inside a
  // message.
  const Bytes input = d::Concat({{0x01, 0x02}, d::Dx7Bank({"BRASS   1", "STRINGS 1"}), {0xF7},
                                 d::Roland(0x10, {0x42}, 0x12, {0x40, 0x00, 0x7F, 0x00}), {0xF0, 0x01, 0x90, 0xF7},
                                 d::TuningDump(0, 3, "Werckmeister III"), {0xF0, 0x05}, d::SamplePacket(0, 1),
                                 {0x7F, 0xF0, 0x43}});
  const std::vector<Item> whole = ReadAll(input);
  // Size 1 puts a block edge between every two bytes. The uneven pairs move the edges about, so
  // they fall at different places in successive messages.
  for (const std::vector<std::size_t>& sizes :
       std::vector<std::vector<std::size_t>>{{1}, {2}, {3, 1}, {31, 1, 32, 33}, {127}, {4096, 7}}) {
    SCOPED_TRACE(sizes.front());
    ExpectSame(ReadInBlocks(input, sizes), whole);
  }
  // Each item must begin where the one before it ended, and the last must end with the input. No
  // byte is then skipped or counted in two items.
  std::uint64_t next = 0;
  for (const Item& item : whole) {
    EXPECT_EQ(item.offset, next);
    next += item.length;
  }
  EXPECT_EQ(next, input.size());
  // The bank's names came through whole, across the blocks.
  EXPECT_EQ(vmx::dump::Describe(whole[1]).names.at(1), "STRINGS 1 ");
}

}  // namespace
