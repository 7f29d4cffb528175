#include <gtest/gtest.h>

#include <cstring>

#include "platform/GlobalMemory.h"

namespace {

TEST(GlobalMemory, BlocksLiveByHandleUntilFreedAndTheFailureSwitchCountsDown) {
  const std::size_t before = vmx::GlobalBlocksInUse();
  const HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 1024);
  const HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 16);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_NE(a, b);
  auto* p = static_cast<char*>(GlobalLock(a));
  ASSERT_NE(p, nullptr);
  std::memset(p, 0x7F, 1024);  // the whole size is usable
  EXPECT_EQ(GlobalLock(a), p);  // locks nest; the block never moves
  EXPECT_EQ(GlobalUnlock(a), TRUE);
  EXPECT_EQ(GlobalUnlock(a), FALSE);
  EXPECT_EQ(GlobalFree(a), 0);
  EXPECT_EQ(GlobalFree(a), a);  // no longer a block
  EXPECT_EQ(GlobalLock(a), nullptr);
  EXPECT_EQ(GlobalFree(b), 0);
  EXPECT_EQ(vmx::GlobalBlocksInUse(), before);

  vmx::SetGlobalAllocsBeforeFailure(1);
  const HGLOBAL ok = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 8);
  EXPECT_NE(ok, 0);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 8), 0);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 8), 0);
  vmx::SetGlobalAllocsBeforeFailure(-1);
  const HGLOBAL again = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 8);
  EXPECT_NE(again, 0);
  GlobalFree(ok);
  GlobalFree(again);
}

}  // namespace
