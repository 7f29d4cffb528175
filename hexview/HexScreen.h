// The hex viewer's screen as plain data and text, apart from the dialog so
// tests call it directly.
#pragma once

#include <cstdint>

namespace vmx::hexview {

constexpr unsigned kBytesPerLine = 16;
constexpr unsigned kLinesPerScreen = 16;

// Lines of a file of that many bytes; 64-bit, so a file of any size pages.
std::uint64_t LineCount(std::uint64_t fileLength);

}  // namespace vmx::hexview
