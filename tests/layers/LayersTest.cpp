// The include directions of the tree: platform, framework, status,
// midi/files/request, keyboard/hexview, app/cli; windows only from windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/layers/support/IncludeRules.h"
#include "tests/support/SourceDir.h"

namespace {

namespace fs = std::filesystem;
using vmx::layers::CheckTree;
using vmx::layers::Describe;

// Both checkers report by return value, so the test only turns what they found into failures.
TEST(Layers, TheTreeKeepsItsIncludeDirections) {
  const std::string root = vmx::test::SourceDir();
  // The checkers skip table folders that do not exist, so a wrong root would yield no violations
  // and pass. This line makes it fail instead.
  ASSERT_TRUE(fs::is_directory(fs::path(root) / "platform"));
  // ADD_FAILURE does not end the test, so one run lists every breach in the tree.
  for (const auto& v : CheckTree(root)) ADD_FAILURE() << Describe(v);
  for (const auto& v : vmx::layers::CheckLinks(root)) ADD_FAILURE() << Describe(v);
}

class PlantedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps the two tests' trees apart. SetUp then clears the folder, since a run
    // that ended before TearDown may have left files there.
    m_root = fs::temp_directory_path() / ("vmx-layers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_root);
  }
  void TearDown() override { fs::remove_all(m_root); }
  void Plant(const std::string& path, const std::string& text) {
    fs::create_directories((m_root / path).parent_path());
    // The stream is a temporary: it closes at the end of the statement, so the text is on disk
    // before a checker reads it.
    std::ofstream(m_root / path) << text;
  }
  fs::path m_root;
};

TEST_F(PlantedTree, EachKindOfBreachIsNamedWithItsFileAndLine) {
  Plant("app/win/ControlPanel.h", "#pragma once\n");
  Plant("midi/win/PortDialog.h", "#pragma once\n");
  Plant("cli/Cli.h", "#pragma once\n");
  Plant("platform/Types.h", "#pragma once\n");
  struct Case {
    const char* file;
    const char* text;
    // Only the beginning of the description, so some cases stop before the end of the reason.
    const char* want;
  } cases[] = {
      {"midi/Up.cpp", "// x\n#include \"app/win/ControlPanel.h\"\n", "midi/Up.cpp:2: includes app/win/ControlPanel.h (reaches up"},
      {"request/Core.cpp", "#include \"midi/win/PortDialog.h\"\n", "request/Core.cpp:1: includes midi/win/PortDialog.h (a core includes a window target)"},
      {"hexview/Qt.cpp", "#include <QWidget>\n", "hexview/Qt.cpp:1: includes QWidget (Qt outside"},
      {"app/win/Cli.cpp", "#include \"cli/Cli.h\"\n", "app/win/Cli.cpp:1: includes cli/Cli.h (one front end"},
      {"dump/Reader.cpp", "#include \"cli/Cli.h\"\n", "dump/Reader.cpp:1: includes cli/Cli.h (reaches up"},
  };
  for (const auto& c : cases) Plant(c.file, c.text);
  // Rank 5 including rank 0 and a standard header is allowed. This file must add nothing to the
  // count below.
  Plant("keyboard/Fine.cpp", "#include \"platform/Types.h\"\n#include <vector>\n");
  const auto found = CheckTree(m_root);
  // Equal counts rule out extra reports; the loop then finds each expected one.
  ASSERT_EQ(found.size(), std::size(cases));
  for (const auto& c : cases) {
    const bool named = std::any_of(found.begin(), found.end(),
                                   [&](const auto& v) { return Describe(v).rfind(c.want, 0) == 0; });
    EXPECT_TRUE(named) << c.want;
  }
}

// The links say the same as the includes: a needless link across the layers
// is a breach even when no file includes anything of the target.
TEST_F(PlantedTree, ALinkAcrossTheLayersIsNamedWithItsCMakeFileAndLine) {
  // Rank 6 linking rank 4 is allowed, so this file adds nothing itself; it makes vmx_cli known for
  // the app case.
  Plant("cli/CMakeLists.txt", "vmx_library(vmx_cli SOURCES Cli.cpp LIBS vmx_midi)\n");
  Plant("keyboard/CMakeLists.txt", "vmx_subsystem(keyboard LIBS vmx_framework)\n");
  Plant("midi/CMakeLists.txt", "# the device object\nvmx_subsystem(midi\n  LIBS vmx_status vmx_keyboard)\n");
  Plant("request/CMakeLists.txt", "vmx_subsystem(request LIBS vmx_files)\ntarget_link_libraries(vmx_request PUBLIC vmx_midi_win)\n");
  // vmx_cli belongs to vmx_app_win here, which has rank 6 like cli but another group.
  Plant("app/CMakeLists.txt", "vmx_subsystem(app LIBS vmx_framework\n  WIN_LIBS vmx_midi vmx_cli)\n");
  const std::vector<std::string> want = {
      "app/CMakeLists.txt:1: links vmx_cli (one front end includes the other)",
      "midi/CMakeLists.txt:2: links vmx_keyboard (reaches up to the keyboard layer)",
      "request/CMakeLists.txt:2: links vmx_midi_win (a core includes a window target)",
  };
  std::vector<std::string> found;
  for (const auto& v : vmx::layers::CheckLinks(m_root)) found.push_back(Describe(v));
  // want is written in sorted order, so the comparison does not depend on the order of the
  // reports.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, want);
}

}  // namespace
