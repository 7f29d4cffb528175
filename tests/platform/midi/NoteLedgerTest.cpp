#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/midi/NoteLedger.h"

namespace {

using vmx::midi::NoteLedger;

std::vector<std::string> Repeated(NoteLedger& ledger, std::uint64_t now, std::uint64_t window) {
  std::vector<std::string> out;
  ledger.Repeat(now, window, [&](int channel, int note) { out.push_back(std::to_string(channel) + ":" + std::to_string(note)); });
  return out;
}

// True when the event is to go out twice.
bool Send(NoteLedger& ledger, std::vector<std::uint8_t> bytes, std::uint64_t cycle) {
  return ledger.Sent(bytes.data(), bytes.size(), cycle);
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

// Its note-off may have been lost, and the instrument then sounds it twice:
// the next note-off goes twice, and only that one.
TEST(NoteLedger, ANoteStruckAgainBeforeARepeatHasItsNextNoteOffTwice) {
  NoteLedger ledger;
  Send(ledger, {0x90, 60, 84}, 1);
  Send(ledger, {0x80, 60, 0}, 2);
  Send(ledger, {0x90, 60, 84}, 3);
  Send(ledger, {0x90, 61, 84}, 3);  // never ended: nothing owed
  EXPECT_EQ(Repeated(ledger, 4, 10), std::vector<std::string>{});
  EXPECT_FALSE(Send(ledger, {0x90, 61, 0}, 5));
  EXPECT_TRUE(Send(ledger, {0x90, 60, 0}, 5));
  EXPECT_FALSE(Send(ledger, {0x90, 60, 84}, 6));
  EXPECT_FALSE(Send(ledger, {0x80, 60, 0}, 6)) << "owed once";
}

// Repeats at once and after each delay, one a cycle however late the cycles
// come, and from the start again at a new notice.
TEST(RepeatSchedule, RepeatsAtOnceThenAfterEachDelayAndStartsOverAtANotice) {
  vmx::midi::RepeatSchedule schedule({0, 4, 16, 64});
  const auto due = [&](std::uint64_t from, std::uint64_t to) {
    std::vector<std::uint64_t> at;
    for (std::uint64_t c = from; c <= to; ++c)
      if (schedule.Due(c)) at.push_back(c);
    return at;
  };
  EXPECT_EQ(due(0, 200), std::vector<std::uint64_t>{}) << "nothing noticed";
  schedule.Notice(100);
  EXPECT_EQ(due(100, 300), (std::vector<std::uint64_t>{100, 104, 116, 164}));
  schedule.Notice(400);
  EXPECT_EQ(due(400, 405), (std::vector<std::uint64_t>{400, 404}));
  schedule.Notice(406);  // a notice in the middle: the delays count from it
  EXPECT_TRUE(schedule.Due(406));
  EXPECT_TRUE(schedule.Due(500)) << "a cycle after a long gap takes the missed repeats as one";
  EXPECT_EQ(due(501, 600), std::vector<std::uint64_t>{});
}

}  // namespace
