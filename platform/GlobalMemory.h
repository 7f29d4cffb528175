// Global memory blocks by 16-bit handle, as the old platform handed them to
// its MIDI drivers. Blocks never move, so a locked pointer stays valid until
// the block is freed.
#pragma once

#include <cstddef>

#include "platform/Types.h"

using HGLOBAL = WORD;  // 0 = none

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;

// A block of size bytes (at least 1 is allocated); 0 when there is no memory
// or no free handle. The block's bytes are zero.
HGLOBAL GlobalAlloc(UINT flags, DWORD size);
// The block's address, or null for a handle that names no block. Locks nest.
void* GlobalLock(HGLOBAL h);
// TRUE while the block is still locked after this unlock; FALSE otherwise.
BOOL GlobalUnlock(HGLOBAL h);
// 0 on success; the handle itself when it names no block.
HGLOBAL GlobalFree(HGLOBAL h);

namespace vmx {
// Tests make GlobalAlloc fail once this many more allocations have succeeded
// (negative: never; the default).
void SetGlobalAllocsBeforeFailure(long n);
// Blocks allocated and not yet freed (tests check that nothing is left behind).
std::size_t GlobalBlocksInUse();
}  // namespace vmx
