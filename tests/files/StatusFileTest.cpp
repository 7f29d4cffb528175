#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "status/StatusFile.h"
#include "files/FilesCatalogue.h"
#include "platform/Task.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

using vmx::test::FileSizeLimit;

class StatusFileTest : public ::testing::Test {
 protected:
  void SetUp() override { m_oldCwd = fs::current_path(); }
  void TearDown() override {
    fs::current_path(m_oldCwd);
    vmx::g_taskNumberOverride = -1;
  }
  std::string Path(const std::string& name) const { return m_scratch.Path(name); }
  void Write(const std::string& name, const std::string& bytes) const { m_scratch.Write(name, bytes); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
  }
  static std::string Bytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
  }
  vmx::test::ScratchDir m_scratch;
  const fs::path& m_dir = m_scratch.Root();
  fs::path m_oldCwd;
};

TEST_F(StatusFileTest, TempNameUsesTaskNumberThenLettersThenFails) {
  vmx::g_taskNumberOverride = 6703;
  const std::string d = m_dir.string();
  CStatusFile f;
  ASSERT_NE(f.MakeTempName(d.c_str(), "bk"), nullptr);
  EXPECT_EQ(f.m_szPath, d + "/bk006703");
  EXPECT_FALSE(fs::exists(f.m_szPath)) << "the name is made, the file is not";

  Write("bk006703", "");
  ASSERT_NE(f.MakeTempName(d.c_str(), "bk"), nullptr);
  EXPECT_EQ(f.m_szPath, d + "/bka06703");
  Write("bka06703", "");
  fs::create_symlink(Path("nowhere"), Path("bkb06703"));  // a dangling link takes the name too
  ASSERT_NE(f.MakeTempName(d.c_str(), "bk"), nullptr);
  EXPECT_EQ(f.m_szPath, d + "/bkc06703");

  for (char c = 'c'; c <= 'z'; ++c) Write(std::string("bk") + c + "06703", "");
  EXPECT_EQ(f.MakeTempName(d.c_str(), "bk"), nullptr);
  EXPECT_EQ(f.m_status.record.id, 2);
  EXPECT_EQ(f.m_status.record.flags, 0x2000);
  EXPECT_EQ(f.m_status.text, tempfile_msg::kNoUniqueName.textJp);
}

TEST_F(StatusFileTest, TempNameInCurrentDirectoryWithRealTaskNumber) {
  fs::current_path(m_dir);
  char expected[16];
  std::snprintf(expected, sizeof expected, "tp%06u", static_cast<unsigned>(::getpid()) % 1000000u);
  CStatusFile f;
  ASSERT_NE(f.MakeTempName(nullptr, nullptr), nullptr);
  EXPECT_EQ(f.m_szPath, fs::current_path().string() + "/" + expected);
  EXPECT_TRUE(f.m_status.IsSuccess());
  // A directory that already ends in '/' gets no second one.
  vmx::g_taskNumberOverride = 6703;
  ASSERT_NE(f.MakeTempName("/", "bk"), nullptr);
  EXPECT_EQ(f.m_szPath, "/bk006703");
}

TEST_F(StatusFileTest, CurrentDirectoryGoneFailsWithRecord4) {
  fs::create_directory(m_dir / "gone");
  fs::current_path(m_dir / "gone");
  CStatusFile f;
  ASSERT_NE(f.GetCurrentDir(), nullptr);
  EXPECT_EQ(f.m_szCurDir, (m_dir / "gone").string());
  fs::remove(m_dir / "gone");
  EXPECT_EQ(f.GetCurrentDir(), nullptr);
  EXPECT_EQ(f.m_status.record.id, 4);
  EXPECT_EQ(f.MakeTempName(nullptr, "bk"), nullptr);
  EXPECT_EQ(f.m_status.record.id, 4);
  EXPECT_EQ(f.m_status.text, "現在のディレクトリを調べようとしましたが失敗しました");
}

TEST_F(StatusFileTest, AppendPathPutsOneSlash) {
  struct Case {
    const char* dir;
    const char* expected;
  } cases[] = {{"/", "/bk006703"}, {"/home/user", "/home/user/bk006703"}, {"/home/user/", "/home/user/bk006703"}};
  for (const auto& c : cases) {
    std::string b = c.dir;
    EXPECT_EQ(&CStatusFile::AppendPath(b, "bk006703"), &b);
    EXPECT_EQ(b, c.expected) << c.dir;
  }
}

TEST_F(StatusFileTest, CopyHasSourceBytesAndModificationTime) {
  const std::string data = Bytes(5000);  // not a multiple of the copy block
  Write("src", data);
  Write("dst", Bytes(9000));              // an existing longer target is truncated
  timespec times[2] = {{1'200'000'000, 0}, {1'100'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path("src").c_str(), times, 0), 0);

  CStatusFile f;
  ASSERT_TRUE(f.CopyFile(Path("dst"), Path("src"))) << f.m_status.text;
  EXPECT_TRUE(f.m_status.IsSuccess());
  EXPECT_EQ(Read(Path("dst")), data);
  EXPECT_EQ(Stat(Path("dst")).st_mtime, 1'100'000'000);
  EXPECT_NE(Stat(Path("dst")).st_mode & S_IWUSR, 0u);
}

// Read-only is the absence of write bits here; the test looks at the bits, so
// it holds for root as well, for whom they are not enforced.
TEST_F(StatusFileTest, ReadOnlyTargetIsOverwrittenAndTakesSourceAttributes) {
  Write("src", "F0 new F7");
  Write("dst", "older and longer contents");
  fs::permissions(Path("dst"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  CStatusFile f;
  ASSERT_TRUE(f.CopyFile(Path("dst"), Path("src"))) << f.m_status.text;
  EXPECT_EQ(Read(Path("dst")), "F0 new F7");
  EXPECT_NE(Stat(Path("dst")).st_mode & S_IWUSR, 0u) << "a writable source gives a writable target";

  // A read-only source gives a read-only target, which a second save overwrites.
  fs::permissions(Path("src"), fs::perms::owner_read);
  ASSERT_TRUE(f.CopyFile(Path("dst"), Path("src"))) << f.m_status.text;
  EXPECT_EQ(Stat(Path("dst")).st_mode & 0222, 0u);
  Write("src2", "second");
  ASSERT_TRUE(f.CopyFile(Path("dst"), Path("src2"))) << f.m_status.text;
  EXPECT_EQ(Read(Path("dst")), "second");
}

TEST_F(StatusFileTest, OpenFailuresNameTheSide) {
  Write("src", "data");
  struct Case {
    const char* what;
    std::string target, source;
    const char* text;
  } cases[] = {
      {"source vanished", Path("dst"), Path("vanished"), "コピー元：ファイルが見つかりません"},
      {"target directory missing", Path("nodir/dst"), Path("src"), "コピー先：ファイルが見つかりません"},
      {"target is a directory", m_dir.string(), Path("src"), "コピー先：アクセスの禁止されたファイルです"},
  };
  for (const auto& c : cases) {
    CStatusFile f;
    EXPECT_FALSE(f.CopyFile(c.target, c.source)) << c.what;
    EXPECT_EQ(f.m_status.record.id, 18) << c.what;
    EXPECT_EQ(f.m_status.record.flags, 0x0000) << c.what;
    EXPECT_EQ(f.m_status.text, c.text) << c.what;
  }
  EXPECT_FALSE(fs::exists(Path("dst"))) << "a failed source open creates no target";
}

TEST_F(StatusFileTest, SavingOntoTheSourceLeavesItWhole) {
  Write("src", "received dump");
  fs::create_symlink(Path("src"), Path("link"));
  CStatusFile f;
  EXPECT_FALSE(f.CopyFile(Path("link"), Path("src")));
  EXPECT_EQ(f.m_status.record.id, 18);
  EXPECT_EQ(f.m_status.text, "コピー先：アクセスの禁止されたファイルです");
  EXPECT_EQ(Read(Path("src")), "received dump");
}

TEST_F(StatusFileTest, FullTargetDiskLeavesTargetPartlyWritten) {
  const std::string data = Bytes(10000);
  Write("src", data);
  CStatusFile f;
  BOOL ok;
  {
    FileSizeLimit limit(4096);
    ok = f.CopyFile(Path("dst"), Path("src"));
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(f.m_status.record.id, 20);
  EXPECT_EQ(f.m_status.record.flags, 0x0000);
  EXPECT_EQ(f.m_status.text, "コピー先：ディスクがいっぱいです");
  const std::string partial = Read(Path("dst"));
  EXPECT_EQ(partial.size(), 4096u);
  EXPECT_EQ(partial, data.substr(0, 4096));
}

}  // namespace
