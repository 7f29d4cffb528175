#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "framework/core/File.h"
#include "tests/support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

class FileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return m_scratch.Path(name); }
  void Write(const std::string& name, const std::string& bytes) const { m_scratch.Write(name, bytes); }
  vmx::test::ScratchDir m_scratch;
  const fs::path& m_dir = m_scratch.Root();
};

TEST_F(FileTest, OpenFailureCauses) {
  Write("plain", "x");
  fs::create_directory(m_dir / "sub");
  struct Case {
    const char* name;
    std::string path;
    int cause;
  } cases[] = {
      {"missing file", Path("nope"), CFileException::fileNotFound},
      {"directory opened as a file", Path("sub"), CFileException::accessDenied},
      {"path through a plain file", Path("plain/inside"), CFileException::badPath},
      {"missing directory on the way", Path("gone/file"), CFileException::fileNotFound},
  };
  for (const auto& c : cases) {
    CFile f;
    CFileException e;
    EXPECT_FALSE(f.Open(c.path, CFile::modeRead | CFile::typeBinary, &e)) << c.name;
    EXPECT_EQ(e.m_cause, c.cause) << c.name;
    EXPECT_FALSE(f.IsOpen());
    EXPECT_THROW(CFile(c.path, CFile::modeRead), CFileException) << c.name << ": no exception object throws";
  }
}

TEST_F(FileTest, WriteReadSeekLength) {
  CFile f;
  ASSERT_TRUE(f.Open(Path("data"), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
  f.Write("\xF0\x01\x02\xF7", 4);
  f.Close();
  ASSERT_TRUE(f.Open(Path("data"), CFile::modeRead | CFile::typeBinary));
  EXPECT_EQ(f.GetLength(), 4);
  unsigned char buf[8] = {};
  EXPECT_EQ(f.Read(buf, 8), 4u);
  EXPECT_EQ(buf[0], 0xF0);
  EXPECT_EQ(buf[3], 0xF7);
  EXPECT_EQ(f.Read(buf, 8), 0u);
  EXPECT_EQ(f.Seek(1, CFile::begin), 1);
  EXPECT_EQ(f.Read(buf, 1), 1u);
  EXPECT_EQ(buf[0], 0x01);
}

TEST_F(FileTest, CreateTruncatesUnlessTold) {
  Write("data", "old contents");
  {
    CFile f(Path("data"), CFile::modeCreate | CFile::modeWrite | CFile::modeNoTruncate);
    EXPECT_EQ(f.GetLength(), 12);
  }
  CFile f(Path("data"), CFile::modeCreate | CFile::modeWrite);
  EXPECT_EQ(f.GetLength(), 0);
}

TEST_F(FileTest, NoFollowRefusesPlantedLink) {
  Write("victim", "keep me");
  fs::create_symlink(Path("victim"), Path("link"));
  CFile f;
  CFileException e;
  EXPECT_FALSE(f.Open(Path("link"), CFile::modeCreate | CFile::modeWrite | CFile::osNoFollow, &e));
  EXPECT_EQ(e.m_cause, CFileException::accessDenied);
  std::ifstream in(Path("victim"));
  std::string s;
  std::getline(in, s);
  EXPECT_EQ(s, "keep me");
}

TEST_F(FileTest, RemoveMissingThrowsNotFound) {
  try {
    CFile::Remove(Path("nope"));
    FAIL() << "no exception";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  }
}

TEST_F(FileTest, StatusAttributesAndTimes) {
  Write("plain", "abc");
  Write(".hidden", "");
  fs::create_directory(m_dir / "sub");
  CFileStatus st;
  ASSERT_TRUE(CFile::GetStatus(Path("plain"), st));
  EXPECT_EQ(st.m_size, 3);
  EXPECT_EQ(st.m_attribute, 0);
  EXPECT_EQ(st.m_strFullName, Path("plain"));
  ASSERT_TRUE(CFile::GetStatus(Path(".hidden"), st));
  EXPECT_EQ(st.m_attribute & kAttrHidden, kAttrHidden);
  ASSERT_TRUE(CFile::GetStatus(Path("sub"), st));
  EXPECT_EQ(st.m_attribute & kAttrDirectory, kAttrDirectory);
  EXPECT_FALSE(CFile::GetStatus(Path("nope"), st));

  CFileStatus want;
  want.m_mtime = 1'000'000'000;
  want.m_attribute = kAttrReadOnly;
  CFile::SetStatus(Path("plain"), want);
  struct stat raw;
  ASSERT_EQ(::stat(Path("plain").c_str(), &raw), 0);
  EXPECT_EQ(raw.st_mtime, 1'000'000'000);
  EXPECT_EQ(raw.st_mode & 0222, 0u) << "read-only clears every write bit";
  want.m_attribute = 0;
  CFile::SetStatus(Path("plain"), want);
  ASSERT_EQ(::stat(Path("plain").c_str(), &raw), 0);
  EXPECT_NE(raw.st_mode & S_IWUSR, 0u);
}

TEST_F(FileTest, StdioReadStringLineRules) {
  Write("text", "one\r\ntwo\nabcdefghij\nlast");
  CStdioFile f;
  ASSERT_TRUE(f.Open(Path("text"), CFile::modeRead | CFile::typeText));
  std::string line;
  const char* expected[] = {"one\n", "two\n", "abcd", "efgh", "ij\n", "last"};
  for (const char* e : expected) {
    ASSERT_TRUE(f.ReadString(line, 5));
    EXPECT_EQ(line, e);
  }
  EXPECT_FALSE(f.ReadString(line, 5));
}

TEST_F(FileTest, StdioPositionsAreByteOffsetsAndSeekWorks) {
  Write("text", "[A]\r\nline\n");
  CStdioFile f;
  ASSERT_TRUE(f.Open(Path("text"), CFile::modeRead | CFile::typeText));
  std::string line;
  ASSERT_TRUE(f.ReadString(line, 250));
  EXPECT_EQ(f.GetPosition(), 5);
  ASSERT_TRUE(f.ReadString(line, 250));
  EXPECT_EQ(line, "line\n");
  f.Seek(5, CFile::begin);
  ASSERT_TRUE(f.ReadString(line, 250));
  EXPECT_EQ(line, "line\n");
}

TEST_F(FileTest, StdioCountsCharactersNotBytes) {
  // "あいう" in UTF-8 (9 bytes) and in code page 932 (6 bytes).
  Write("utf8", "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\n");
  Write("sjis", "\x82\xA0\x82\xA2\x82\xA4\n");
  std::string line;
  CStdioFile u;
  ASSERT_TRUE(u.Open(Path("utf8"), CFile::modeRead | CFile::typeText));
  u.SetEncoding(CStdioFile::Encoding::Utf8);
  ASSERT_TRUE(u.ReadString(line, 3));
  EXPECT_EQ(line, "あい");
  CStdioFile s;
  ASSERT_TRUE(s.Open(Path("sjis"), CFile::modeRead | CFile::typeText));
  s.SetEncoding(CStdioFile::Encoding::Cp932);
  ASSERT_TRUE(s.ReadString(line, 250));
  EXPECT_EQ(line, "あいう\n");
}

}  // namespace
