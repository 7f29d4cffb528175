// One data block in global memory, described to a MIDI driver by a header.
#pragma once

#include "platform/GlobalMemory.h"
#include "platform/Types.h"
#include "platform/midi/MmSystem.h"

class GlobalBuffer {
 public:
  // Construction and destruction leave the block alone: only Free releases it,
  // so a block a driver still holds is never released behind its back.
  GlobalBuffer() = default;
  ~GlobalBuffer() = default;

  // A block of size bytes, filled from source when given, described in header
  // (length size, nothing recorded, flags 0). FALSE, header untouched, when
  // there is no memory.
  BOOL Allocate(MIDIHDR* header, DWORD size, const BYTE* source);
  // Only for a block Allocate obtained and no driver holds.
  void Free();

  HGLOBAL m_hMem = 0;
  char* m_lpData = nullptr;
};
