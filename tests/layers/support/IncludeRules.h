// The layering of the source tree as a table, and a checker that reads every
// source file's includes, and every target's links, against it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vmx::layers {

struct Violation {
  std::string file;  // relative to the tree's root
  int line = 0;
  std::string include;  // or the target linked
  std::string why;
  bool link = false;
};

// Every include in the production folders of the tree at root that breaks
// the table: a lower layer reaching up, a core reaching a window target, one
// front end reaching the other, Qt outside framework/win and res/.
std::vector<Violation> CheckTree(const std::filesystem::path& root);
// Every link in the production folders' CMakeLists.txt that breaks the same
// table, a target's link read as an include from its folder into the other's.
std::vector<Violation> CheckLinks(const std::filesystem::path& root);

std::string Describe(const Violation& v);

}  // namespace vmx::layers
