#include "request/FirstLines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::size_t> OneScanPerName(const std::vector<std::string_view>& names,
                                        const std::vector<std::string_view>& lines) {
  std::vector<std::size_t> first;
  for (std::string_view n : names) {
    std::size_t i = 0;
    while (i < lines.size() && lines[i].find(n) == std::string_view::npos) ++i;
    first.push_back(i);
  }
  return first;
}

TEST(FirstLines, NamesInsideOtherNamesAndLines) {
  const std::vector<std::string_view> lines = {"! SYNTH-B comes later", "[SYNTH-X]", "[SYNTH]", "[音源]", "[B]"};
  const std::vector<std::string_view> names = {"SYNTH", "SYNTH-X", "SYNTH-B", "音源", "源", "B", "", "absent", "SYNTH"};
  EXPECT_EQ(vmx::FirstLinesContaining(names, lines), (std::vector<std::size_t>{0, 1, 0, 3, 3, 0, 0, 5, 0}));
  EXPECT_EQ(vmx::FirstLinesContaining(names, {}), std::vector<std::size_t>(names.size(), 0));
}

// Names drawn from two letters overlap in every way a suffix can, which is
// where failure and output links go wrong.
TEST(FirstLines, AgreesWithOneScanPerNameOnOverlappingNames) {
  std::mt19937 random(14);
  auto word = [&](std::size_t maxLength) {
    std::string w(std::uniform_int_distribution<std::size_t>(0, maxLength)(random), 'a');
    for (char& c : w) c = "ab"[random() % 2];
    return w;
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> lineText, nameText;
    for (int i = 0; i < 12; ++i) lineText.push_back(word(12));
    for (int i = 0; i < 20; ++i) nameText.push_back(word(6));
    const std::vector<std::string_view> lines(lineText.begin(), lineText.end());
    const std::vector<std::string_view> names(nameText.begin(), nameText.end());
    ASSERT_EQ(vmx::FirstLinesContaining(names, lines), OneScanPerName(names, lines)) << "round " << round;
  }
}

}  // namespace
