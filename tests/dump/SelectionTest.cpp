// "--only 3,5-7": what a selection takes, what it refuses and where, and the
// first number a file does not have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dump/Selection.h"

namespace {

using vmx::dump::ParseSelection;
using vmx::dump::Selection;
using vmx::dump::SelectionError;
using vmx::dump::SelectionFault;

// Tries each number from 0 up to and including upTo. The limit gives an open range such as "10-" a
// finite list to compare, and starting at 0 shows that no selection takes 0, as messages count
// from 1.
std::vector<std::size_t> Taken(const Selection& s, std::size_t upTo) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i <= upTo; ++i)
    if (s.Contains(i)) out.push_back(i);
  return out;
}

// Blanks around numbers and commas are allowed, and ranges may overlap or come in any order. A
// number named twice is still taken once, as in "5-6,1-6".
TEST(Selection, TakesNumbersRangesAndOpenEnds) {
  struct Case {
    const char* text;
    std::vector<std::size_t> want;  // of 0 to 12
  } cases[] = {
      {"3", {3}},
      {"3,5-7", {3, 5, 6, 7}},
      {"10-", {10, 11, 12}},
      {"2-2, 1 ,4- , 3", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"5-6,1-6", {1, 2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    Selection s;
    SelectionError e;
    ASSERT_TRUE(ParseSelection(c.text, s, e)) << c.text;
    EXPECT_EQ(Taken(s, 12), c.want) << c.text;
  }
}

// Columns count from 1. An entry missing at the end is named one past the text, so "3," gives 3. A
// reversed range is named at its start, but a zero at its end is named where the zero stands.
TEST(Selection, RefusesNamingTheColumnAndTheFault) {
  struct Case {
    const char* text;
    SelectionFault fault;
    std::size_t column;
  } cases[] = {
      {"", SelectionFault::Empty, 1},
      {"3,,5", SelectionFault::Empty, 3},
      {"3,", SelectionFault::Empty, 3},
      {"-3", SelectionFault::NotNumber, 1},
      {"3-x", SelectionFault::NotNumber, 3},
      {"3 4", SelectionFault::NotNumber, 3},
      {"3;4", SelectionFault::NotNumber, 2},
      {"0", SelectionFault::Zero, 1},
      {"2-0", SelectionFault::Zero, 3},
      {"99999999999999999999", SelectionFault::TooLarge, 1},
      {"7-5", SelectionFault::Reversed, 1},
  };
  for (const auto& c : cases) {
    Selection s;
    SelectionError e;
    EXPECT_FALSE(ParseSelection(c.text, s, e)) << c.text;
    EXPECT_EQ(static_cast<int>(e.fault), static_cast<int>(c.fault)) << c.text;
    EXPECT_EQ(e.column, c.column) << c.text;
    // The 3 in "3,,5" is good, yet it must not stay behind: a refused selection holds no ranges.
    EXPECT_TRUE(s.ranges.empty()) << c.text;
  }
  // Column 3 is where "7-5" begins in the text below. The new line in that text is shown as \x0A,
  // which keeps the message on one line.
  const SelectionError e{SelectionFault::Reversed, 3};
  EXPECT_EQ(vmx::dump::SelectionErrorText("2,7-5\n", e, false),
            "message selection \"2,7-5\\x0A\", column 3: the range ends before it begins");
}

TEST(Selection, NamesTheFirstNumberAFileDoesNotHave) {
  struct Case {
    const char* text;
    // A beyond of 0 means that the file has every number asked for, which is clear because no
    // message is numbered 0. Otherwise it is the lowest missing number, not the first one written:
    // "9,2-5" on 3 messages gives 4. An open range asks only for its start, so "3-" on 3 messages
    // is fine.
    std::size_t count, beyond;
  } cases[] = {
      {"1,3", 3, 0}, {"4", 3, 4}, {"2-5", 3, 4}, {"9,2-5", 3, 4}, {"3-", 3, 0}, {"4-", 3, 4}, {"1", 0, 1},
  };
  for (const auto& c : cases) {
    Selection s;
    SelectionError e;
    ASSERT_TRUE(ParseSelection(c.text, s, e)) << c.text;
    EXPECT_EQ(s.FirstBeyond(c.count), c.beyond) << c.text << " of " << c.count;
  }
}

}  // namespace
