#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/midi/NoteLedger.h"

namespace {

using vmx::midi::NoteLedger;

std::vector<std::string> Repeated(const NoteLedger& ledger, std::uint64_t now, std::uint64_t window) {
  std::vector<std::string> out;
  ledger.Repeat(now, window, [&](int channel, int note) { out.push_back(std::to_string(channel) + ":" + std::to_string(note)); });
  return out;
}

void Send(NoteLedger& ledger, std::vector<std::uint8_t> bytes, std::uint64_t cycle) {
  ledger.Sent(bytes.data(), bytes.size(), cycle);
}

TEST(NoteLedger, AfterALossTheRecentNoteOffsGoAgainButNeverCutANoteStruckSince) {
  NoteLedger ledger;
  Send(ledger, {0x90, 60, 84}, 1);
  Send(ledger, {0x80, 60, 0}, 2);   // ended at cycle 2
  Send(ledger, {0x91, 61, 84}, 3);  // still held
  Send(ledger, {0x92, 62, 84}, 3);
  Send(ledger, {0x92, 62, 0}, 4);   // a note-on of velocity 0 ends it
  Send(ledger, {0x93, 63, 84}, 4);
  Send(ledger, {0x83, 63, 0}, 5);
  Send(ledger, {0x93, 63, 90}, 6);  // struck again: left alone
  Send(ledger, {0xB0, 64, 0}, 6);   // no note
  Send(ledger, {0xF0, 0x7D, 0xF7}, 6);
  EXPECT_EQ(Repeated(ledger, 6, 10), (std::vector<std::string>{"0:60", "2:62"}));
  EXPECT_EQ(Repeated(ledger, 13, 10), (std::vector<std::string>{"2:62"})) << "the note-off of cycle 2 is too old";
  EXPECT_EQ(Repeated(ledger, 20, 10), std::vector<std::string>{});
}

}  // namespace
