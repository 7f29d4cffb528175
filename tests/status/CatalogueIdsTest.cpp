// Rows are told apart by their id and module tag (a status's row is compared
#include "tests/support/SourceDir.h"
// that way), so no two rows of one catalogue may share them. The catalogues
#include "tests/support/SourceDir.h"
// are read from the source tree, so a row added anywhere is checked.
#include "tests/support/SourceDir.h"
#include <gtest/gtest.h>
#include "tests/support/SourceDir.h"

#include "tests/support/SourceDir.h"
#include <cstdlib>
#include "tests/support/SourceDir.h"
#include <filesystem>
#include "tests/support/SourceDir.h"
#include <fstream>
#include "tests/support/SourceDir.h"
#include <map>
#include "tests/support/SourceDir.h"
#include <regex>
#include "tests/support/SourceDir.h"
#include <sstream>
#include "tests/support/SourceDir.h"
#include <string>
#include "tests/support/SourceDir.h"

#include "tests/support/SourceDir.h"
namespace {
#include "tests/support/SourceDir.h"

#include "tests/support/SourceDir.h"
namespace fs = std::filesystem;
#include "tests/support/SourceDir.h"

#include "tests/support/SourceDir.h"
struct Row {
#include "tests/support/SourceDir.h"
  std::string file, name;
#include "tests/support/SourceDir.h"
};
#include "tests/support/SourceDir.h"

#include "tests/support/SourceDir.h"
// (catalogue, id, flags) -> the rows that have them, from every header of the program.
#include "tests/support/SourceDir.h"
std::map<std::string, std::vector<Row>> RowsByKey(const fs::path& root) {
#include "tests/support/SourceDir.h"
  static const std::regex token(R"(namespace\s+(\w+)\s*\{|MessageRecord\s+(\w+)\s*\{\s*(\d+)\s*,\s*(0x[0-9A-Fa-f]+|\d+))");
#include "tests/support/SourceDir.h"
  std::map<std::string, std::vector<Row>> rows;
#include "tests/support/SourceDir.h"
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
#include "tests/support/SourceDir.h"
    const fs::path rel = fs::relative(entry.path(), root);
#include "tests/support/SourceDir.h"
    const std::string top = rel.begin()->string();
#include "tests/support/SourceDir.h"
    if (top.starts_with(".") || top.starts_with("build") || top == "tests") continue;
#include "tests/support/SourceDir.h"
    if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
#include "tests/support/SourceDir.h"
    std::ifstream in(entry.path());
#include "tests/support/SourceDir.h"
    std::stringstream text;
#include "tests/support/SourceDir.h"
    text << in.rdbuf();
#include "tests/support/SourceDir.h"
    const std::string s = text.str();
#include "tests/support/SourceDir.h"
    std::string catalogue = "(global)";
#include "tests/support/SourceDir.h"
    for (auto m = std::sregex_iterator(s.begin(), s.end(), token); m != std::sregex_iterator(); ++m) {
#include "tests/support/SourceDir.h"
      if ((*m)[1].matched) catalogue = (*m)[1];
#include "tests/support/SourceDir.h"
      else rows[catalogue + " id " + (*m)[3].str() + " flags " + (*m)[4].str()].push_back({rel.string(), (*m)[2]});
#include "tests/support/SourceDir.h"
    }
#include "tests/support/SourceDir.h"
  }
#include "tests/support/SourceDir.h"
  return rows;
#include "tests/support/SourceDir.h"
}
#include "tests/support/SourceDir.h"

#include "tests/support/SourceDir.h"
TEST(Catalogues, NoTwoRowsOfACatalogueShareIdAndTag) {
#include "tests/support/SourceDir.h"
  const std::string root = vmx::test::SourceDir();
#include "tests/support/SourceDir.h"
  const auto rows = RowsByKey(root);
#include "tests/support/SourceDir.h"
  ASSERT_GT(rows.size(), 100u) << "the catalogues were not found under " << root;
#include "tests/support/SourceDir.h"
  for (const auto& [key, list] : rows) {
#include "tests/support/SourceDir.h"
    if (list.size() == 1) continue;
#include "tests/support/SourceDir.h"
    std::string names;
#include "tests/support/SourceDir.h"
    for (const Row& r : list) names += " " + r.name + " (" + r.file + ")";
#include "tests/support/SourceDir.h"
    ADD_FAILURE() << key << " is shared by" << names;
#include "tests/support/SourceDir.h"
  }
#include "tests/support/SourceDir.h"
}
#include "tests/support/SourceDir.h"

#include "tests/support/SourceDir.h"
}  // namespace
#include "tests/support/SourceDir.h"
