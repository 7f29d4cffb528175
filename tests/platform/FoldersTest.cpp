/*
 * Checks how the program's folders are derived from the environment and from the executable's
 * path. The user-folder test sets the variables for one row at a time and compares both the folder
 * and the settings file in it; the data-folder tests work on path strings, first with the running
 * test program's path and then with fixed ones.
 */
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Profile.h"
#include "tests/support/ScratchDir.h"

namespace {

using vmx::test::ScopedEnv;

// The user folder by the XDG base-directory rules; the settings file lives
// there, and without it there is none rather than one in the current directory.
TEST(Folders, UserFolderFollowsTheXdgRules) {
  struct Case {
    const char* what;
    const char* xdg;
    const char* home;
    const char* folder;
  } cases[] = {
      {"absolute XDG_CONFIG_HOME", "/somewhere/conf", "/home/u", "/somewhere/conf/velmorax"},
      {"with a trailing slash", "/somewhere/conf/", "/home/u", "/somewhere/conf/velmorax"},
      {"relative XDG_CONFIG_HOME is ignored", "relative/conf", "/home/u", "/home/u/.config/velmorax"},
      {"empty XDG_CONFIG_HOME is ignored", "", "/home/u/", "/home/u/.config/velmorax"},
      {"unset XDG_CONFIG_HOME", nullptr, "/home/u", "/home/u/.config/velmorax"},
      {"no HOME: no user folder", "relative/conf", nullptr, ""},
      {"empty HOME: no user folder", nullptr, "", ""},
  };
  // Kept unset for the whole table, so the expected paths depend only on the two variables of the
  // row.
  ScopedEnv ini("VELMORAX_INI", nullptr);
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(vmx::UserConfigDirectory(), c.folder) << c.what;
    // An empty folder must give an empty path; plain joining would give /velmorax.ini in the root.
    EXPECT_EQ(vmx::SettingsFilePath(), *c.folder ? std::string(c.folder) + "/velmorax.ini" : "") << c.what;
  }
}

TEST(Folders, DataFolderIsShareBesideTheExecutablesFolder) {
  const std::string exe = vmx::ExecutablePath();
  ASSERT_FALSE(exe.empty());
  // Two cuts at the last slash: /x/bin/test gives /x/bin, then /x, and so /x/share/velmorax.
  const std::string bin = exe.substr(0, exe.rfind('/'));
  EXPECT_EQ(vmx::ProgramDataDirectory(), bin.substr(0, bin.rfind('/')) + "/share/velmorax");
}

TEST(Folders, TheWindowProgramFindsTheSameDataFolderFromLibexec) {
  // A program under libexec/velmorax sits one level deeper than one in bin, so one more folder is
  // dropped before share is added.
  struct Case {
    const char* exe;
    const char* data;
  } cases[] = {
      {"/usr/bin/velmorax", "/usr/share/velmorax"},
      {"/usr/libexec/velmorax/velmorax-window", "/usr/share/velmorax"},
      {"/home/u/.local/libexec/velmorax/velmorax-window", "/home/u/.local/share/velmorax"},
      // Only the whole folder name counts.
      {"/opt/mylibexec/velmorax/velmorax-window", "/opt/mylibexec/share/velmorax"},
  };
  for (const Case& c : cases) EXPECT_EQ(vmx::ProgramDataDirectoryFor(c.exe), c.data) << c.exe;
}

}  // namespace
