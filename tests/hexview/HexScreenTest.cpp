#include <gtest/gtest.h>

#include "hexview/HexScreen.h"

namespace {

using vmx::hexview::LineCount;

TEST(HexScreen, LineCountRoundsUpAndHoldsFilesOver4GiB) {
  EXPECT_EQ(LineCount(0), 0u);
  EXPECT_EQ(LineCount(3), 1u);
  EXPECT_EQ(LineCount(16), 1u);
  EXPECT_EQ(LineCount(17), 2u);
  EXPECT_EQ(LineCount(0x100000001ull), 0x10000001ull);
}

}  // namespace
