#include "files/FileSearch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "files/FilesCatalogue.h"

namespace fs = std::filesystem;

namespace {

class FileSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::temp_directory_path() /
            ("vmx-search-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    char buf[4096];
    ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
    m_oldCwd = buf;
    if (const char* p = std::getenv("PATH")) m_oldPath = p;
  }
  void TearDown() override {
    vmx::g_arrayAddsBeforeFailure = -1;
    EXPECT_EQ(::chdir(m_oldCwd.c_str()), 0);
    if (m_oldPath) {
      ::setenv("PATH", m_oldPath->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
    for (auto& e : fs::recursive_directory_iterator(m_root, fs::directory_options::skip_permission_denied))
      if (!e.is_symlink() && e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(m_root);
  }
  std::string P(const std::string& rel) const { return (m_root / rel).string(); }
  void Touch(const std::string& rel) const {
    fs::create_directories((m_root / rel).parent_path());
    std::ofstream(P(rel)) << "x";
  }
  void Dir(const std::string& rel) const { fs::create_directories(m_root / rel); }
  static std::vector<std::string> All(const CStringArray* list) {
    return list ? list->Items() : std::vector<std::string>{};
  }

  fs::path m_root;
  std::string m_oldCwd;
  std::optional<std::string> m_oldPath;
};

TEST_F(FileSearchTest, NameFoundWhateverItsCaseAsOnDisk) {
  Touch("A/BULKREQ.INI");
  Dir("A/bulkreq.ini.d");
  for (const std::string& dir : {P("A"), P("A") + "/"}) {  // a trailing '/' gets no second one
    CFileSearch s;
    ASSERT_TRUE(s.Start("bulkreq.ini", dir.c_str(), 0, FALSE));
    EXPECT_STREQ(s.FindNext(), (P("A") + "/BULKREQ.INI").c_str()) << dir;
    EXPECT_EQ(s.FindNext(), nullptr);
    EXPECT_TRUE(s.m_status.IsSuccess());
  }
}

TEST_F(FileSearchTest, DefaultPatternIsEveryOrdinaryFile) {
  Touch("A/README");
  Touch("A/a.txt");
  Touch("A/.hidden");
  Dir("A/sub");
  CFileSearch s(nullptr, P("A").c_str(), 0, FALSE);
  std::vector<std::string> found = All(s.FindAll());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{P("A/README"), P("A/a.txt")}));
}

// A holds B and C; D lies below B and E below C. Whatever order the file
// system lists B and C in, breadth first gives both before D and E, and D and
// E in the order of their parents.
TEST_F(FileSearchTest, RecursionIsBreadthFirst) {
  for (const char* f : {"A/a.txt", "A/B/b.txt", "A/C/c.txt", "A/B/D/d.txt", "A/C/E/e.txt"}) Touch(f);
  CFileSearch files("*.TXT", P("A").c_str(), 0, TRUE);
  const std::vector<std::string> found = All(files.FindAll());
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[0], P("A/a.txt"));
  const bool bFirst = found[1] == P("A/B/b.txt");
  EXPECT_EQ(found[bFirst ? 2 : 1], P("A/C/c.txt"));
  EXPECT_EQ(found[bFirst ? 1 : 2], P("A/B/b.txt"));
  EXPECT_EQ(found[bFirst ? 3 : 4], P("A/B/D/d.txt"));
  EXPECT_EQ(found[bFirst ? 4 : 3], P("A/C/E/e.txt"));
  EXPECT_TRUE(files.m_status.IsSuccess());

  CFileSearch dirs(nullptr, P("A").c_str(), 0, TRUE);
  const std::vector<std::string> subs = All(dirs.FindAllSubDirectories());
  const std::vector<std::string> expected =
      bFirst ? std::vector<std::string>{P("A/B"), P("A/C"), P("A/B/D"), P("A/C/E")}
             : std::vector<std::string>{P("A/C"), P("A/B"), P("A/C/E"), P("A/B/D")};
  EXPECT_EQ(subs, expected);
}

TEST_F(FileSearchTest, SubDirectoriesNotVisited) {
  // Visited: a plain directory. Not: a name with an extension, a hidden one,
  // a read-only one (no write bits, which counts for root too), and a link
  // back up the tree, which would otherwise make the walk endless.
  for (const char* f : {"A/plain/p.txt", "A/X.DIR/x.txt", "A/.hidden/h.txt", "A/ro/r.txt", "A/noext"}) Touch(f);
  fs::create_directory_symlink(P("A"), P("A/plain/loop"));
  fs::permissions(P("A/ro"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  CFileSearch dirs(nullptr, P("A").c_str(), 0, TRUE);
  EXPECT_EQ(All(dirs.FindAllSubDirectories()), (std::vector<std::string>{P("A/plain")}));
  CFileSearch files("*.txt", P("A").c_str(), 0, TRUE);
  EXPECT_EQ(All(files.FindAll()), (std::vector<std::string>{P("A/plain/p.txt")}));
}

TEST_F(FileSearchTest, SearchPathOrder) {
  Dir("cwd");
  Dir("p0/bulkreq.ini");  // a directory bearing the name does not count
  Touch("p1/BULKREQ.INI");
  Touch("p2/bulkreq.ini");
  ASSERT_EQ(::chdir(P("cwd").c_str()), 0);
  CFileSearch s;
  s.Start("bulkreq.ini", nullptr, 0, FALSE);

  ::setenv("PATH", (":" + P("missing") + "::" + P("p0") + "::" + P("p1") + ":" + P("p2") + ":").c_str(), 1);
  EXPECT_STREQ(s.SearchPath(), (P("p1") + "/BULKREQ.INI").c_str());
  ::setenv("PATH", (P("p2") + "/:" + P("p1")).c_str(), 1);
  EXPECT_STREQ(s.SearchPath(), (P("p2") + "/bulkreq.ini").c_str());
  Touch("cwd/bulkreq.ini");
  EXPECT_STREQ(s.SearchPath(), (P("cwd") + "/bulkreq.ini").c_str());
  ::unsetenv("PATH");
  fs::remove(P("cwd/bulkreq.ini"));
  EXPECT_EQ(s.SearchPath(), nullptr);

  // Wildcards never match here.
  Touch("cwd/x.ini");
  CFileSearch w;
  w.Start("*.ini", nullptr, 0, FALSE);
  EXPECT_EQ(w.SearchPath(), nullptr);
}

TEST_F(FileSearchTest, ExactCaseWinsOverOthers) {
  Touch("p/BULKREQ.INI");
  Touch("p/bulkreq.ini");
  Touch("p/BulkReq.ini");
  Dir("cwd");
  ASSERT_EQ(::chdir(P("cwd").c_str()), 0);
  ::setenv("PATH", P("p").c_str(), 1);
  CFileSearch s;
  s.Start("bulkreq.ini", nullptr, 0, FALSE);
  EXPECT_STREQ(s.SearchPath(), (P("p") + "/bulkreq.ini").c_str());
  fs::remove(P("p/bulkreq.ini"));
  EXPECT_STREQ(s.SearchPath(), (P("p") + "/BULKREQ.INI").c_str());  // then byte order
}

TEST_F(FileSearchTest, ListsThatCannotGrow) {
  for (const char* f : {"A/a.txt", "A/B/b.txt", "A/C/c.txt"}) Touch(f);
  struct Case {
    const char* what;
    long addsBeforeFailure;
    bool dirs;
    WORD message;
  } cases[] = {
      {"found files", 0, false, filesearch_msg::kNoMemoryFiles.id},
      {"found sub-directories (the queue took its two adds)", 2, true, filesearch_msg::kNoMemoryDirs.id},
      {"the queue of directories", 0, true, filesearch_msg::kTooManyDirs.id},
      {"the queue's word list", 1, true, filesearch_msg::kTooManyDirs.id},
  };
  for (const auto& c : cases) {
    CFileSearch s(c.dirs ? nullptr : "*.txt", P("A").c_str(), 0, FALSE);
    vmx::g_arrayAddsBeforeFailure = c.addsBeforeFailure;
    const CStringArray* list = c.dirs ? s.FindAllSubDirectories() : s.FindAll();
    vmx::g_arrayAddsBeforeFailure = -1;
    EXPECT_EQ(s.m_status.record.id, c.message) << c.what;
    if (c.message == filesearch_msg::kTooManyDirs.id) {
      EXPECT_TRUE(list && list->IsEmpty()) << c.what;  // the walk ended; the list holds what came before
    } else {
      EXPECT_EQ(list, nullptr) << c.what;
    }
  }
}

TEST_F(FileSearchTest, NoCurrentDirectory) {
  Dir("gone");
  Touch("p/bulkreq.ini");
  ASSERT_EQ(::chdir(P("gone").c_str()), 0);
  fs::remove(P("gone"));
  ::setenv("PATH", P("p").c_str(), 1);
  CFileSearch s;
  EXPECT_FALSE(s.Start("bulkreq.ini", nullptr, 0, FALSE));
  EXPECT_EQ(s.m_status.record.id, filesearch_msg::kNoCurrentDir.id);
  EXPECT_EQ(s.FindNext(), nullptr);
  EXPECT_EQ(s.NextSubDirectory(), nullptr);
  EXPECT_EQ(s.m_status.record.id, filesearch_msg::kNoCurrentDir.id);
  // "PATH" is searched all the same.
  EXPECT_STREQ(s.SearchPath(), (P("p") + "/bulkreq.ini").c_str());
}

TEST(FileSearchAppendPath, SeparatorOnlyWhenNeeded) {
  struct Case {
    std::string dir;
    const char* joined;
  } cases[] = {{"/a", "/a/n"}, {"/a/", "/a/n"}, {"/", "/n"}, {"", "n"}};
  for (auto c : cases) EXPECT_EQ(CFileSearch::AppendPath(c.dir, "n"), c.joined);
}

}  // namespace
