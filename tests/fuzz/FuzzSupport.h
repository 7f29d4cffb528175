// What the fuzz targets share: the input as a file that can be opened by
// path, and a check that fails loudly.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define VMX_FUZZ_CHECK(cond)                                                      \
  do {                                                                            \
    if (!(cond)) {                                                                \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                               \
    }                                                                             \
  } while (0)

namespace vmx::fuzz {

// One in-memory file for the whole run, rewritten with each input; its path
// opens a description of its own, as a file on disk would.
class InputFile {
 public:
  InputFile() : m_fd(::memfd_create("vmx-fuzz-input", 0)) {
    VMX_FUZZ_CHECK(m_fd >= 0);
    m_path = "/proc/self/fd/" + std::to_string(m_fd);
  }
  void Write(const std::uint8_t* data, std::size_t size) {
    VMX_FUZZ_CHECK(::ftruncate(m_fd, 0) == 0);
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = ::pwrite(m_fd, data + done, size - done, static_cast<off_t>(done));
      VMX_FUZZ_CHECK(n > 0);
      done += static_cast<std::size_t>(n);
    }
  }
  const char* Path() const { return m_path.c_str(); }

 private:
  int m_fd;
  std::string m_path;
};

}  // namespace vmx::fuzz
