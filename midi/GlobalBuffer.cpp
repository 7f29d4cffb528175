#include "midi/GlobalBuffer.h"

#include <cstring>

BOOL GlobalBuffer::Allocate(MIDIHDR* header, DWORD size, const BYTE* source) {
  m_hMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  if (m_hMem == 0) return FALSE;
  m_lpData = static_cast<char*>(GlobalLock(m_hMem));
  if (source) std::memcpy(m_lpData, source, size);
  header->lpData = m_lpData;
  header->dwBufferLength = size;
  header->dwBytesRecorded = 0;
  header->dwUser = 0;
  header->dwFlags.store(0, std::memory_order_release);
  return TRUE;
}

void GlobalBuffer::Free() {
  GlobalUnlock(m_hMem);
  GlobalFree(m_hMem);
  m_hMem = 0;
  m_lpData = nullptr;
}
