// Makers by their System-Exclusive IDs, as the published ID list assigns
// them, and the universal messages by their sub-IDs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "status/StatusRecord.h"
#include "platform/Types.h"

namespace vmx::dump {

constexpr BYTE kThreeByteId = 0x00;
constexpr BYTE kNonCommercial = 0x7D;
constexpr BYTE kUniversalNonRealTime = 0x7E;
constexpr BYTE kUniversalRealTime = 0x7F;

struct MakerId {
  std::uint32_t value = 0;  // one byte: the byte; three bytes: 00 xx yy as 0x00xxyy
  int bytes = 0;            // 1, 3, or 0 when the message holds none (F0 F7, or a cut 00 xx)
};

// The ID after F0 in a message's head (which begins with F0).
inline MakerId MakerIdOf(std::span<const BYTE> head) {
  if (head.size() < 2 || head[1] >= 0x80) return {};
  if (head[1] != kThreeByteId) return {head[1], 1};
  if (head.size() < 4 || head[2] >= 0x80 || head[3] >= 0x80) return {};
  return {static_cast<std::uint32_t>(head[2]) << 8 | head[3], 3};
}
// A firm's name, or nullptr where the list gives none we know.
const char* MakerName(MakerId id);
// Rows for the IDs that name no firm (7D, 7E, 7F), else nullptr.
const MessageRecord* MakerRow(MakerId id);

// A universal message (7E or 7F) by its sub-IDs: the row that names it, or
// nullptr. Where only the first sub-ID is known, that names it.
const MessageRecord* UniversalRow(BYTE universal, BYTE subId1, BYTE subId2, bool hasSubId2);

}  // namespace vmx::dump
