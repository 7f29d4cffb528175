// velmorax FILE, as a desktop's "open with" runs it, opens the windows with
// that file for SEND; every other line keeps its meaning in the terminal.
#include "cli/Cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/ScratchDir.h"

namespace vmx::cli {
namespace {

TEST(OpenFile, OnlyARegularFileNamedAloneOpensTheWindows) {
  vmx::test::ScratchDir scratch;
  const std::filesystem::path dir = scratch.Root();
  std::ofstream(dir / "voice.syx") << "\xF0\xF7";
  std::ofstream(dir / "ports") << "";
  std::filesystem::create_directory(dir / "folder.syx");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  struct Case {
    std::vector<std::string> args;
    std::string opens;  // "" for the terminal (or no file)
  } cases[] = {
      {{"voice.syx"}, (dir / "voice.syx").lexically_normal().string()},
      {{(dir / "voice.syx").string()}, (dir / "voice.syx").lexically_normal().string()},
      {{"ports"}, ""},                  // a command, whatever the folder holds
      {{"voice.syx", "voice.syx"}, ""},  // two words are a command line
      {{"--help"}, ""},
      {{"missing.syx"}, ""},            // still an unknown command, exit 2
      {{"folder.syx"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("velmorax")};
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    const int argc = static_cast<int>(argv.size());
    EXPECT_EQ(FileToOpen(argc, argv.data()), c.opens) << (c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(WantsTerminal(argc, argv.data()), !c.args.empty() && c.opens.empty()) << (c.args.empty() ? "(none)" : c.args[0]);
  }
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace vmx::cli
