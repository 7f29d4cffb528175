#include "tests/support/Bytes.h"

#include <fstream>
#include <iterator>

namespace vmx::test {

Bytes Message(std::size_t size, BYTE seed) {
  Bytes m(size, static_cast<BYTE>(seed & 0x7F));
  m.front() = 0xF0;
  m.back() = 0xF7;
  return m;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace vmx::test
