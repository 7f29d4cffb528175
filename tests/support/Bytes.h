// Bytes as the tests of reception build and read them back.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "platform/Types.h"

namespace vmx::test {

using Bytes = std::vector<BYTE>;

// A System-Exclusive message of size bytes (at least 2), its data all seed
// (kept a data byte).
Bytes Message(std::size_t size, BYTE seed);
Bytes Concat(Bytes a, const Bytes& b);
// The whole file; nothing when it cannot be read.
Bytes ReadAll(const std::filesystem::path& path);

}  // namespace vmx::test
