#include "platform/GlobalMemory.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace {

struct Block {
  std::unique_ptr<BYTE[]> data;
  UINT locks = 0;
};

struct Heap {
  std::mutex mutex;
  std::map<HGLOBAL, Block> blocks;
  HGLOBAL last = 0;
  long allocsBeforeFailure = -1;
};

Heap& TheHeap() {
  static Heap heap;
  return heap;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT /*flags*/, DWORD size) {
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  if (heap.allocsBeforeFailure == 0) return 0;
  if (heap.allocsBeforeFailure > 0) --heap.allocsBeforeFailure;
  if (heap.blocks.size() >= 0xFFFF) return 0;
  std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[size ? size : 1]());
  if (!data) return 0;
  do {
    ++heap.last;
  } while (heap.last == 0 || heap.blocks.count(heap.last));
  heap.blocks[heap.last].data = std::move(data);
  return heap.last;
}

void* GlobalLock(HGLOBAL h) {
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  auto it = heap.blocks.find(h);
  if (it == heap.blocks.end()) return nullptr;
  ++it->second.locks;
  return it->second.data.get();
}

BOOL GlobalUnlock(HGLOBAL h) {
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  auto it = heap.blocks.find(h);
  if (it == heap.blocks.end() || it->second.locks == 0) return FALSE;
  return --it->second.locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  return heap.blocks.erase(h) ? 0 : h;
}

namespace vmx {

void SetGlobalAllocsBeforeFailure(long n) {
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  heap.allocsBeforeFailure = n;
}

std::size_t GlobalBlocksInUse() {
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  return heap.blocks.size();
}

}  // namespace vmx
