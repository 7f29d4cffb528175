#include "hexview/HexScreen.h"

namespace vmx::hexview {

std::uint64_t LineCount(std::uint64_t fileLength) {
  return fileLength / kBytesPerLine + (fileLength % kBytesPerLine != 0);
}

}  // namespace vmx::hexview
