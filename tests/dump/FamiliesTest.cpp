// Checksum families: each recognised only when its whole structure fits, and
// judged by its own rule; makers by one- and three-byte IDs; patch names.
#include <gtest/gtest.h>

#include "dump/Families.h"
#include "dump/Report.h"
#include "tests/support/Dumps.h"

namespace {

using vmx::dump::Check;
using vmx::dump::Describe;
using vmx::dump::Description;
using vmx::dump::Fault;
using vmx::dump::ReadAll;
using vmx::dump::Rule;
using vmx::test::dumps::Bytes;
namespace d = vmx::test::dumps;

// Compared field by field, so that a failure names the one that differs.
void ExpectSameCheck(const Check& a, const Check& b) {
  EXPECT_EQ(a.rule, b.rule);
  EXPECT_EQ(a.valid, b.valid);
  EXPECT_EQ(a.found, b.found);
  EXPECT_EQ(a.expected, b.expected);
}

// The one message of an input that holds just that; counting it, from its
// item or from its bytes alone, judges it as describing it does.
Description Only(const Bytes& message) {
  // The expectations here do not stop the test, since ASSERT cannot be used in a function that
  // returns a value; at(0) then throws on an empty list instead of reading past it.
  const auto items = ReadAll(message);
  EXPECT_EQ(items.size(), 1u);
  EXPECT_EQ(items.at(0).fault, Fault::None);
  const Description desc = Describe(items.at(0));
  ExpectSameCheck(vmx::dump::CheckOf(items.at(0)), desc.check);
  ExpectSameCheck(vmx::dump::CheckOfMessage(message), desc.check);
  return desc;
}

// Builds 136 bytes: a six-byte header, 128 data bytes, the check byte and F7. Only the data is
// summed, so voice changes the header but not the check byte. voice must stay below 0x80, or it
// would be a status byte inside the message.
Bytes VirtualSynthVoice(std::uint8_t voice) {
  Bytes m = {0xF0, 0x7D, 0x56, 0x00, 0x20, voice};
  unsigned sum = 0;
  for (int i = 0; i < 128; ++i) {
    // Ten characters of name, then a pattern masked to seven bits: i = 10 gives 30, and i = 43
    // gives 129 & 0x7F = 1.
    const auto b = static_cast<std::uint8_t>(i < 10 ? "Voice 07  "[i] : (i * 3) & 0x7F);
    m.push_back(b);
    sum += b;
  }
  // Brings data and check byte together to a multiple of 128. The data here adds up to 8694, so
  // the check byte is 10, and 8704 is 68 times 128.
  m.push_back(static_cast<std::uint8_t>((0u - sum) & 0x7F));
  m.push_back(0xF7);
  return m;
}

// Each message is judged three times: as built, with one covered data byte changed, and with the
// check byte itself changed. The rule must still be recognised in the damaged ones, since a bad
// sum has to be reported as bad and not as an unknown family.
TEST(Families, EachRuleHoldsForItsMessagesAndCatchesACorruptedByte) {
  struct Case {
    const char* name;
    Bytes message;
    Rule rule;
    std::size_t corrupt;  // a data byte the rule covers
  } cases[] = {
      {"Roland DT1, one-byte model", d::Roland(0x10, {0x42}, 0x12, {0x40, 0x00, 0x7F, 0x00}), Rule::RolandSum, 7},
      {"Roland DT1, four-byte model", d::Roland(0x10, {0x00, 0x00, 0x00, 0x64}, 0x12, {0x19, 0x00, 0x00, 0x00, 0x05, 0x7F}),
       Rule::RolandSum, 12},
      {"Roland DT1, the address covered", d::Roland(0x11, {0x16}, 0x12, {0x04, 0x00, 0x00, 0x10, 0x20, 0x30}), Rule::RolandSum, 5},
      {"Roland RQ1, 3-byte address and size", d::Roland(0x10, {0x42}, 0x11, {0x40, 0x00, 0x00, 0x00, 0x00, 0x10}),
       Rule::RolandSum, 8},
      {"Yamaha DX7 voice", d::Dx7Voice("E.PIANO 1"), Rule::YamahaSum, 20},
      {"Yamaha DX7 bank", d::Dx7Bank({"BRASS   1"}), Rule::YamahaSum, 4000},
      {"Yamaha other format", d::Yamaha(3, 0x03, Bytes(93, 0x11)), Rule::YamahaSum, 50},
      {"MIDI Tuning bulk dump", d::TuningDump(0x7F, 5, "Just C"), Rule::TuningXor, 100},
      {"MIDI Tuning bulk dump, its name covered", d::TuningDump(0x00, 0, "Pythagorean"), Rule::TuningXor, 8},
      {"Sample Dump data packet", d::SamplePacket(0x01, 0x7F), Rule::SampleXor, 60},
      {"Sample Dump data packet, its number covered", d::SamplePacket(0x01, 0x22), Rule::SampleXor, 4},
      {"Virtual Synth voice", VirtualSynthVoice(6), Rule::SynthSum, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Check good = Only(c.message).check;
    EXPECT_EQ(good.rule, c.rule);
    EXPECT_TRUE(good.valid);
    const Bytes bad = d::Flipped(c.message, c.corrupt);
    // Only also expects no fault, so the changed byte must still be a data byte; a status byte
    // there would end the message early.
    const Check wrong = Only(bad).check;
    EXPECT_EQ(wrong.rule, c.rule);
    EXPECT_FALSE(wrong.valid);
    // The check byte stands just before F7. Only a data byte was changed, so found must still be
    // the original one.
    EXPECT_EQ(wrong.found, c.message[c.message.size() - 2]);
    EXPECT_NE(wrong.expected, wrong.found);
    // A wrong check byte: the verdict names the one the sound message has.
    const Check checkByteWrong = Only(d::Flipped(c.message, c.message.size() - 2)).check;
    EXPECT_FALSE(checkByteWrong.valid);
    // The expected value is worked out from the data, which is intact here, so it equals the byte
    // that was overwritten.
    EXPECT_EQ(checkByteWrong.expected, c.message[c.message.size() - 2]);
  }
}

// Near misses: every message is free of faults but breaks one point of a family's structure. The
// result must be Rule::None, not a failed check, because a message that is not of the family has
// no check byte to judge.
TEST(Families, AStructureThatDoesNotFitIsNotThatFamily) {
  Bytes dx7 = d::Dx7Bank({});
  Bytes countWrong = dx7;
  // The count is two seven-bit bytes, high one first: 20 00 is 32 * 128 = 4096, so a low byte of 1
  // claims 4097.
  countWrong[5] = 0x01;  // 4097 claimed
  Bytes shortBank = dx7;
  shortBank.erase(shortBank.begin() + 100);  // the header still says 4096
  Bytes tuningShort = d::TuningDump(0, 0, "x");
  tuningShort.erase(tuningShort.begin() + 30);
  Bytes packetLong = d::SamplePacket(0, 0);
  // An added zero leaves an XOR unchanged, so the check byte still fits and only the length can
  // give this packet away.
  packetLong.insert(packetLong.begin() + 10, 0x00);
  // The model of zeros has a correct Roland sum too: 01 + 02 + 03 + 04 is 10, and 128 - 10 is 118,
  // or 76 hex. Only its model ID can rule it out.
  struct Case {
    const char* name;
    Bytes message;
  } cases[] = {
      {"Yamaha data one byte short of its count", shortBank},
      {"Yamaha count one more than its data", countWrong},
      {"Yamaha parameter change (not a bulk dump)", {0xF0, 0x43, 0x10, 0x01, 0x1B, 0x05, 0x7A, 0xF7}},
      {"Roland RQ1 with a 5-byte body", d::Roland(0x10, {0x42}, 0x11, {0x40, 0x00, 0x00, 0x00, 0x10})},
      {"Roland DT1 with no data", d::Roland(0x10, {0x42}, 0x12, {0x40, 0x00, 0x7F})},
      {"Roland, another command", d::Roland(0x10, {0x42}, 0x13, {0x40, 0x00, 0x7F, 0x00})},
      {"Roland, model of zeros only", {0xF0, 0x41, 0x10, 0x00, 0x00, 0x00, 0x00, 0x12, 0x01, 0x02, 0x03, 0x04, 0x76, 0xF7}},
      {"MIDI Tuning bulk dump one byte short", tuningShort},
      {"Sample Dump data packet one byte long", packetLong},
      {"Virtual Synth voice one byte short", [] { Bytes v = VirtualSynthVoice(0); v.erase(v.begin() + 20); return v; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Only(c.message).check.rule, Rule::None);
  }
}

TEST(Families, AFaultIsNeverJudgedByAChecksum) {
  const Bytes bank = d::Dx7Bank({});
  Bytes cut(bank.begin(), bank.end() - 1);  // no F7
  Bytes status = bank;
  // A status byte in the middle of the data, where only values below 80 hex may stand.
  status[300] = 0x90;
  for (const Bytes& b : {cut, status}) {
    // Only cannot be used here, as it expects an item without a fault.
    const auto items = ReadAll(b);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NE(items[0].fault, Fault::None);
    EXPECT_EQ(Describe(items[0]).check.rule, Rule::None);
  }
}

TEST(Families, Dx7VoiceAndBankNames) {
  std::vector<std::string> names;
  for (int v = 0; v < 32; ++v) names.push_back("VOICE " + std::to_string(v + 1));
  // The first and last places get names of their own, so a reader that starts or ends at the wrong
  // voice is noticed.
  names[0] = "E.PIANO 1";
  names[31] = "0123456789";  // all ten characters used
  const Description bank = Only(d::Dx7Bank(names));
  ASSERT_EQ(bank.names.size(), 32u);
  // Names come back at their full ten characters, trailing spaces included: nine letters get one
  // space, "VOICE 10" gets two.
  EXPECT_EQ(bank.names[0], "E.PIANO 1 ");
  EXPECT_EQ(bank.names[9], "VOICE 10  ");
  EXPECT_EQ(bank.names[31], "0123456789");
  EXPECT_STREQ(bank.what->textEn, "DX7 32-voice bank");
  const Description voice = Only(d::Dx7Voice("TUB BELLS"));
  EXPECT_EQ(voice.names, std::vector<std::string>{"TUB BELLS "});
  EXPECT_STREQ(voice.what->textEn, "DX7 single voice");
  // This name is sixteen characters long, the full width of a tuning name.
  EXPECT_EQ(Only(d::TuningDump(0, 0, "Werckmeister III")).names, std::vector<std::string>{"Werckmeister III"});
  // A bank whose count is wrong holds no names we can trust.
  Bytes shortBank = d::Dx7Bank(names);
  // Takes a byte out of the first voice while the header still claims 4096; every later name would
  // be read one place off.
  shortBank.erase(shortBank.begin() + 7);
  EXPECT_TRUE(Only(shortBank).names.empty());
}

TEST(Families, MakersByOneAndThreeByteIdsAndUniversalSubIds) {
  // Expected numbers are hexadecimal. Where the device sits depends on the maker: Roland's 10 is
  // device 10, but Yamaha's 10 is device 00, as only its low half is the device. A first ID byte
  // of 00 announces two more, so 00 20 followed by F7 is a cut-off ID. A lone "-" means that the
  // maker is all that can be told.
  struct Case {
    Bytes message;
    const char* maker;
    const char* what;
  } cases[] = {
      {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}, "Roland (41)", "DT1 data set (model 42), device 10"},
      {{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}, "Yamaha (43)", "-, device 00"},
      {{0xF0, 0x42, 0x30, 0x00, 0x01, 0x2F, 0x41, 0xF7}, "Korg (42)", "-"},
      {{0xF0, 0x00, 0x20, 0x32, 0x00, 0x01, 0x0C, 0xF7}, "Behringer (00 20 32)", "-"},
      {{0xF0, 0x00, 0x20, 0x29, 0x02, 0xF7}, "Focusrite / Novation (00 20 29)", "-"},
      {{0xF0, 0x00, 0x21, 0x09, 0x00, 0xF7}, "Native Instruments (00 21 09)", "-"},
      {{0xF0, 0x00, 0x00, 0x0E, 0x0E, 0xF7}, "Alesis (00 00 0E)", "-"},
      {{0xF0, 0x00, 0x7F, 0x7F, 0x01, 0xF7}, "unknown maker (00 7F 7F)", "-"},
      {{0xF0, 0x00, 0x20, 0xF7}, "cut-off ID", "-"},
      {{0xF0, 0x6E, 0x01, 0xF7}, "unknown maker (6E)", "-"},
      {{0xF0, 0x7D, 0x56, 0x00, 0x11, 0xF7}, "non-commercial (7D)", "-, device 00"},
      {{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, "universal non-real-time (7E)", "identity request, device 7F"},
      {{0xF0, 0x7E, 0x00, 0x06, 0x02, 0x7D, 0x56, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0xF7},
       "universal non-real-time (7E)", "identity reply, device 00"},
      {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, "universal non-real-time (7E)", "General MIDI system on, device 7F"},
      {{0xF0, 0x7E, 0x05, 0x01, 0x00, 0x00, 0x10, 0xF7}, "universal non-real-time (7E)", "Sample Dump header, device 05"},
      {{0xF0, 0x7E, 0x05, 0x30, 0x00, 0xF7}, "universal non-real-time (7E)", "sub-ID 30 00, device 05"},
      {{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F, 0xF7}, "universal real-time (7F)", "master volume, device 7F"},
      {{0xF0, 0x7F, 0x10, 0x06, 0x02, 0xF7}, "universal real-time (7F)", "MIDI Machine Control command, device 10"},
      {{0xF0, 0xF7}, "no ID", "empty message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maker);
    const Description desc = Only(c.message);
    EXPECT_EQ(vmx::dump::MakerText(desc, false), c.maker);
    EXPECT_EQ(vmx::dump::WhatText(desc, false), c.what);
  }
  // The packet text also carries the packet's number, 9, next to device 02.
  EXPECT_EQ(vmx::dump::WhatText(Only(d::SamplePacket(2, 9)), false), "Sample Dump data packet, packet 9, device 02");
}

}  // namespace
