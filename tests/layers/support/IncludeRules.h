// The layering of the source tree as a table, and a checker that reads every
// source file's includes against it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vmx::layers {

struct Violation {
  std::string file;  // relative to the tree's root
  int line = 0;
  std::string include;
  std::string why;
};

// Every include in the production folders of the tree at root that breaks
// the table: a lower layer reaching up, a core reaching a window target, one
// front end reaching the other, Qt outside framework/win and res/.
std::vector<Violation> CheckTree(const std::filesystem::path& root);

std::string Describe(const Violation& v);

}  // namespace vmx::layers
