// Writes the manual pages and the bash completion from the terminal's table:
//   velmorax_docgen man en|ja FILE | completion FILE
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "cli/Docs.h"

#ifndef VMX_VERSION
#error "main/CMakeLists.txt gives the version"
#endif

int main(int argc, char** argv) {
  std::string text;
  const char* path = nullptr;
  if (argc == 4 && std::strcmp(argv[1], "man") == 0) {
    const bool ja = std::strcmp(argv[2], "ja") == 0;
    text = vmx::cli::ManPage(ja ? vmx::cli::Language::Japanese : vmx::cli::Language::English, VMX_VERSION);
    path = argv[3];
  } else if (argc == 3 && std::strcmp(argv[1], "completion") == 0) {
    text = vmx::cli::BashCompletion();
    path = argv[2];
  } else {
    std::fprintf(stderr, "usage: velmorax_docgen man en|ja FILE | completion FILE\n");
    return 2;
  }
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "velmorax_docgen: cannot write %s\n", path);
    return 1;
  }
  return 0;
}
