// The settings file: where it is, how values are read and how writes keep
// everything else in it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/Profile.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

using vmx::test::ScopedEnv;

class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vmx-profile-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = (dir / "settings.ini").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  std::string Read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir;
  std::string file;
};

TEST_F(Profile, SettingsFileLocation) {
  {
    ScopedEnv ini("VELMORAX_INI", "/tmp/other.ini");
    ScopedEnv xdg("XDG_CONFIG_HOME", "/x/config");
    EXPECT_EQ(vmx::SettingsFilePath(), "/tmp/other.ini");
  }
  {
    ScopedEnv ini("VELMORAX_INI", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", "/x/config/");
    EXPECT_EQ(vmx::SettingsFilePath(), "/x/config/velmorax/velmorax.ini");
  }
  {
    ScopedEnv ini("VELMORAX_INI", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", "");
    ScopedEnv home("HOME", "/home/user");
    EXPECT_EQ(vmx::SettingsFilePath(), "/home/user/.config/velmorax/velmorax.ini");
  }
}

TEST_F(Profile, ReadsWholeNumbersAndGivesTheDefaultForAnythingElse) {
  struct Case {
    const char* name;
    const char* text;  // null: no file
    int expected;
  } cases[] = {
      {"no file", nullptr, 50},
      {"plain", "[Window]\nPosX=120\n", 120},
      {"names match without regard to case, blanks and CR LF", "[ window ]\r\n posx = -30 \r\n", -30},
      {"a plus sign", "[Window]\nPosX=+7\n", 7},
      {"trailing junk", "[Window]\nPosX=12abc\n", 50},
      {"empty value", "[Window]\nPosX=\n", 50},
      {"beyond int", "[Window]\nPosX=99999999999\n", 50},
      {"the key in another section", "[MIDI device ID]\nPosX=5\n", 50},
      {"the first of two sections wins", "[Window]\nPosX=1\n[Window]\nPosX=2\n", 1},
      {"a commented-out key", "[Window]\n;PosX=9\n", 50},
      {"binary junk", "\x7f\x45\x4c\x46\x02\x01\x01\x00\xff\xfe[Win", 50},
  };
  for (const Case& c : cases) {
    fs::remove(file);
    if (c.text) Write(c.text);
    EXPECT_EQ(GetPrivateProfileInt("Window", "PosX", 50, file.c_str()), c.expected) << c.name;
  }
}

TEST_F(Profile, UnreadableFileGivesTheDefault) {
  fs::create_directories(file);  // a folder where the file should be
  EXPECT_EQ(GetPrivateProfileInt("Window", "PosX", 50, file.c_str()), 50);
}

// Written over, it would keep only the keys written now.
TEST_F(Profile, AFileThatCannotBeReadWholeIsNeverWrittenOver) {
  std::string big = "[Window]\nPosX=1\n";
  big.resize(vmx::kMaxProfileBytes + 1, ';');
  struct Case {
    const char* what;
    std::string path;
    int err;
  } cases[] = {
      {"a folder", (dir / "folder.ini").string(), EISDIR},
      {"over 1 MiB", (dir / "big.ini").string(), EFBIG},
      {"endless", "/dev/zero", EFBIG},
  };
  fs::create_directories(cases[0].path);
  std::ofstream(cases[1].path, std::ios::binary) << big;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vmx::SettingsReadError(c.path), c.err);
    EXPECT_EQ(GetPrivateProfileInt("Window", "PosX", 50, c.path.c_str()), 50);
    errno = 0;
    EXPECT_FALSE(WritePrivateProfileString("Window", "PosY", "7", c.path.c_str()));
    EXPECT_EQ(errno, c.err);
  }
  EXPECT_EQ(Read(cases[1].path), big);
  EXPECT_EQ(vmx::SettingsReadError((dir / "missing.ini").string()), 0);
}

TEST_F(Profile, WritesCreateTheFolderTheFileTheSectionAndTheKey) {
  const std::string nested = (dir / "a" / "b" / "velmorax.ini").string();
  ASSERT_TRUE(WritePrivateProfileString("Window", "PosX", "50", nested.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("Window", "PosY", "100", nested.c_str()));
  EXPECT_EQ(Read(nested), "[Window]\nPosX=50\nPosY=100\n");
  ASSERT_TRUE(WritePrivateProfileString("MIDI device ID", "Out", "1", nested.c_str()));
  EXPECT_EQ(Read(nested), "[Window]\nPosX=50\nPosY=100\n\n[MIDI device ID]\nOut=1\n");
  EXPECT_EQ(GetPrivateProfileInt("MIDI device ID", "Out", 999, nested.c_str()), 1);
}

TEST_F(Profile, WritesKeepEveryOtherLine) {
  Write("; my notes\n[Window]\nposx=1\nColour=blue\n\n[Other]\nKeep=me\n");
  ASSERT_TRUE(WritePrivateProfileString("Window", "PosX", "-20", file.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("Window", "PosY", "30", file.c_str()));
  EXPECT_EQ(Read(file), "; my notes\n[Window]\nPosX=-20\nColour=blue\nPosY=30\n\n[Other]\nKeep=me\n");
}

TEST_F(Profile, SettingsKeptAsALinkAreWrittenWhereTheLinkPoints) {
  const std::string target = (dir / "real.ini").string();
  std::ofstream(target) << "[Window]\nPosX=1\n";
  fs::create_symlink(target, file);
  ASSERT_TRUE(WritePrivateProfileString("Window", "PosX", "2", file.c_str()));
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(Read(target), "[Window]\nPosX=2\n");
}

TEST_F(Profile, WriteThatCannotBeDoneFailsWithItsCause) {
  Write("x");
  const std::string under = file + "/velmorax.ini";  // below a regular file
  errno = 0;
  EXPECT_FALSE(WritePrivateProfileString("Window", "PosX", "1", under.c_str()));
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(Read(file), "x");
}

}  // namespace

TEST_F(Profile, TextsReadBackAsWrittenBlanksAtTheirEndsIncluded) {
  const char* values[] = {"Velmorax Virtual Synth", " leading blank", "trailing blank ", "\"quoted\"", "a=b;c"};
  for (const char* v : values) {
    ASSERT_TRUE(WritePrivateProfileString("MIDI device ID", "OutName", v, file.c_str())) << v;
    EXPECT_EQ(GetPrivateProfileString("MIDI device ID", "OutName", "", file.c_str()), v);
  }
  EXPECT_EQ(GetPrivateProfileString("MIDI device ID", "InName", "none", file.c_str()), "none");
}

TEST_F(Profile, ANullValueRemovesTheKeyAndALineBreakIsRefused) {
  Write("[MIDI device ID]\nOut=1\nOutName=A\n");
  ASSERT_TRUE(WritePrivateProfileString("MIDI device ID", "OutName", nullptr, file.c_str()));
  EXPECT_EQ(Read(file), "[MIDI device ID]\nOut=1\n");
  ASSERT_TRUE(WritePrivateProfileString("MIDI device ID", "OutName", nullptr, file.c_str()));  // nothing to remove
  errno = 0;
  EXPECT_FALSE(WritePrivateProfileString("MIDI device ID", "OutName", "x\n[Window]\nPosX=-9999", file.c_str()));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(Read(file), "[MIDI device ID]\nOut=1\n");
}
