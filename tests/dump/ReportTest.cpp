// The lines, the summary and the JSON that velmorax info and the checks print.
#include <gtest/gtest.h>

#include "dump/Report.h"
#include "tests/support/Dumps.h"

namespace {

using namespace vmx::dump;
namespace d = vmx::test::dumps;

// What one input gives when each item is described. The entries of lines and json with the same
// position come from the same item.
struct Told {
  std::vector<std::string> lines, json;
  std::vector<std::string> problems;  // the lines of faults and failing checksums
  Tally tally;
};

// Reads the input with every item described and keeps the results, then has Inspect and
// InspectProblems go over the same input and checks that they agree. Each test that calls it
// therefore checks the quick ways too, whatever else it looks at.
Told Tell(const d::Bytes& input, bool japanese = false) {
  Told t;
  Reader reader([&](const Item& item) {
    const Description desc = Describe(item);
    // Comes before the line and the JSON are made, because the tally hands out the number that
    // both of them show.
    const std::uint64_t index = t.tally.Add(item, desc);
    t.lines.push_back(ItemLine(index, item, desc, japanese));
    // The rule is looked at first: a message without a checksum has nothing to fail, so its valid
    // flag must not make it a problem.
    if (item.fault != Fault::None || (desc.check.rule != Rule::None && !desc.check.valid)) t.problems.push_back(t.lines.back());
    t.json.push_back(JsonItem(index, item, desc));
  });
  reader.Feed(input);
  // Must come before the comparison, as a message cut short by the end of the input enters the
  // tally only here.
  reader.Finish();
  // Counting alone, with no item described, comes to the same, and telling
  // only the problems tells the same lines of them.
  std::vector<std::string> told;
  // Both calls are finished before the loop body first runs, since they build the list it goes
  // over. Only the second one adds to told, so each problem is in it once.
  for (const Tally& counted : {Inspect(input), InspectProblems(input, [&](std::uint64_t index, const Item& item,
                                                                           const Description& desc) {
                                 told.push_back(ItemLine(index, item, desc, japanese));
                               })}) {
    EXPECT_EQ(counted.messages, t.tally.messages);
    EXPECT_EQ(counted.valid, t.tally.valid);
    EXPECT_EQ(counted.errors, t.tally.errors);
    EXPECT_EQ(counted.faults, t.tally.faults);
    EXPECT_EQ(counted.errorsByRule, t.tally.errorsByRule);
  }
  // The lines include the message numbers, so this also shows that sound messages, though not
  // told, are still counted on the way to a problem.
  EXPECT_EQ(told, t.problems);
  return t;
}

TEST(Report, LinesNameTheMessageItsMakerAndTheRuleApplied) {
  const d::Bytes gs = d::Roland(0x10, {0x42}, 0x12, {0x40, 0x00, 0x7F, 0x00});
  // The offsets in the lines follow from the lengths: 11 bytes, then 163, put the loose bytes at
  // 174, which is 0xAE. Two bytes later the cut message starts at 0xB0, and its 3 bytes end at
  // 0xB3. Neither fault takes a message number.
  const Told t = Tell(d::Concat({gs, d::Flipped(d::Dx7Voice("E.PIANO 1"), 30), {0x00, 0x01}, {0xF0, 0x41, 0x10}}));
  ASSERT_EQ(t.lines.size(), 4u);
  EXPECT_EQ(t.lines[0], "#1  0x00000000  11 bytes  Roland (41)  DT1 data set (model 42), device 10  "
                        "checksum valid (Roland address-and-data sum)");
  EXPECT_EQ(t.lines[1].substr(0, 63), "#2  0x0000000B  163 bytes  Yamaha (43)  DX7 single voice, devic");
  EXPECT_NE(t.lines[1].find("checksum error: "), std::string::npos) << t.lines[1];
  EXPECT_NE(t.lines[1].find("(Yamaha bulk two's-complement sum)"), std::string::npos);
  EXPECT_EQ(t.lines[2], "fault  0x000000AE  2 bytes  bytes outside any message");
  EXPECT_EQ(t.lines[3], "fault  0x000000B0  3 bytes  a message without its F7 (cut at 0x000000B3) — Roland (41), -, device 10");
  // The cut message counts as a fault and not as a message, so there are 2 messages beside 2
  // faults. Each noun follows its own count, hence "1 checksum error" but "2 faults".
  EXPECT_EQ(SummaryLine(t.tally, false), "2 messages, 1 checksum valid, 1 checksum error, 2 faults");
  EXPECT_EQ(SummaryLine(t.tally, true), "メッセージ 2 個、チェックサム正常 1 個、チェックサム誤り 1 個、フレーミングエラー 2 個");
  EXPECT_EQ(t.tally.MainErrorRule(), Rule::YamahaSum);
  EXPECT_FALSE(t.tally.Sound());
}

TEST(Report, CountingAloneComesToWhatDescribingEachItemDoes) {
  const d::Bytes gs = d::Roland(0x10, {0x42}, 0x12, {0x40, 0x00, 0x7F, 0x00});
  // Position 6 is the 00 after the 40, inside the address that the checksum covers.
  const d::Bytes bad = d::Flipped(gs, 6);
  const struct {
    const char* what;
    d::Bytes input;
  } cases[] = {
      {"data bytes and an F7 after a message", d::Concat({gs, {0x05, 0x01, 0xF7}, bad})},
      {"an F7 right after a message", d::Concat({bad, {0xF7}, gs})},
      {"a status byte inside the message after a whole one", d::Concat({gs, {0xF0, 0x41, 0x90, 0xF7}, bad})},
      {"an F0 cut short by the next", d::Concat({gs, {0xF0, 0x41}, bad, {0xF0}})},
      {"empty messages", d::Concat({{0xF0, 0xF7, 0xF0, 0xF7}, gs})},
  };
  // In most cases the faults stand between a sound message and a spoilt one. A count that lost its
  // place at the fault would then come out with different valid and error numbers.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tell(c.input);  // compares the two
  }
}

// The part about checksum errors disappears at zero, while the faults are given even when there
// are none.
TEST(Report, TheSummaryOfASoundDumpLeavesOutTheErrors) {
  d::Bytes banks;
  for (int i = 0; i < 64; ++i) banks = d::Concat({banks, d::Dx7Bank({"BANK " + std::to_string(i)})});
  const Told t = Tell(banks);
  EXPECT_EQ(SummaryLine(t.tally, false), "64 messages, 64 checksums valid, 0 faults");
  EXPECT_TRUE(t.tally.Sound());
}

TEST(Report, JsonShapeOfAMessageAFaultAndTheTally) {
  // The voice takes offsets 0 to 162, the lone F7 is at 163 and the last message starts at 164.
  // Its sixth byte, the 90, is at 169, which is 0xA9 in the fault's text and 144 as a JSON number.
  const Told t = Tell(d::Concat({d::Dx7Voice("TUB BELLS"), {0xF7}, {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0x90, 0xF7}}));
  ASSERT_EQ(t.json.size(), 3u);
  // Position 161 holds the checksum, just before the F7 at 162. In a valid message the found and
  // expected values are the same, so both are taken from there.
  EXPECT_EQ(t.json[0], "{\"kind\":\"message\",\"index\":1,\"offset\":0,\"length\":163,"
                       "\"maker\":{\"id\":\"43\",\"name\":\"Yamaha\"},\"device\":0,\"what\":\"DX7 single voice\","
                       "\"checksum\":{\"rule\":\"yamaha-bulk-sum\",\"valid\":true,\"found\":" +
                           std::to_string(d::Dx7Voice("TUB BELLS")[161]) +
                           ",\"expected\":" + std::to_string(d::Dx7Voice("TUB BELLS")[161]) +
                           "},\"names\":[\"TUB BELLS \"]}");
  EXPECT_EQ(t.json[1], "{\"kind\":\"f7-without-f0\",\"offset\":163,\"length\":1,\"fault\":\"an F7 without its F0\"}");
  // The status byte is a fault, but the message is still described by its maker, device and kind.
  // It has no index and no checksum entry.
  EXPECT_EQ(t.json[2], "{\"kind\":\"status-inside\",\"offset\":164,\"length\":7,\"at\":169,\"status\":144,"
                       "\"fault\":\"status byte 90 inside the message (at 0x000000A9)\","
                       "\"maker\":{\"id\":\"7E\",\"name\":\"universal non-real-time\"},\"device\":127,"
                       "\"what\":\"identity request\"}");
  // Only the voice counts as a message. The one with a status byte inside goes to the faults, next
  // to the stray F7.
  EXPECT_EQ(JsonTally(t.tally), "{\"messages\":1,\"checksums_valid\":1,\"checksum_errors\":0,\"faults\":2}");
  EXPECT_EQ(JsonString("a\"\\\x01\x7F"), "\"a\\\"\\\\\\u0001\\u007F\"");
}

TEST(Report, NamesAreShownWithControlBytesEscaped) {
  Description desc;
  // The length is 9 because the escape \x01 and the doubled backslash each make one character.
  desc.names = {"E.PIANO 1 ", std::string("BAD\x01\\NAME", 9)};
  // A backslash in a name is doubled, so a shown \x01 stands for the control byte and cannot be
  // taken for those four characters in the name itself. The quotes keep the blank at the end of a
  // name visible.
  EXPECT_EQ(NameLines(desc), "     1  \"E.PIANO 1 \"\n     2  \"BAD\\x01\\\\NAME\"\n");
}

}  // namespace
