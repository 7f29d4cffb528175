// Rows are told apart by their id and module tag (a status's row is compared
// that way), so no two rows of one catalogue may share them. The catalogues
// are read from the source tree, so a row added anywhere is checked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Row {
  std::string file, name;
};

// (catalogue, id, flags) -> the rows that have them, from every header of the program.
std::map<std::string, std::vector<Row>> RowsByKey(const fs::path& root) {
  static const std::regex token(R"(namespace\s+(\w+)\s*\{|MessageRecord\s+(\w+)\s*\{\s*(\d+)\s*,\s*(0x[0-9A-Fa-f]+|\d+))");
  std::map<std::string, std::vector<Row>> rows;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::path rel = fs::relative(entry.path(), root);
    const std::string top = rel.begin()->string();
    if (top.starts_with(".") || top.starts_with("build") || top == "tests") continue;
    if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::string catalogue = "(global)";
    for (auto m = std::sregex_iterator(s.begin(), s.end(), token); m != std::sregex_iterator(); ++m) {
      if ((*m)[1].matched) catalogue = (*m)[1];
      else rows[catalogue + " id " + (*m)[3].str() + " flags " + (*m)[4].str()].push_back({rel.string(), (*m)[2]});
    }
  }
  return rows;
}

TEST(Catalogues, NoTwoRowsOfACatalogueShareIdAndTag) {
  const char* root = std::getenv("VMX_SOURCE_DIR");
  ASSERT_TRUE(root);
  const auto rows = RowsByKey(root);
  ASSERT_GT(rows.size(), 100u) << "the catalogues were not found under " << root;
  for (const auto& [key, list] : rows) {
    if (list.size() == 1) continue;
    std::string names;
    for (const Row& r : list) names += " " + r.name + " (" + r.file + ")";
    ADD_FAILURE() << key << " is shared by" << names;
  }
}

}  // namespace
