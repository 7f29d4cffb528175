/*
 * Checks the file-name matcher on its own, then the directory search that applies patterns and
 * attribute masks, against a scratch directory made anew for each fixture test. A FindRecord
 * carries the state of a search: FindFirst fills it with the first entry and FindNext moves it on.
 * Both return 0 or an errno value, so a walk passes the same record along until a nonzero result.
 */
#include "platform/FindFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// Letters must agree in case unless kFindIgnoreCase is given, and kFindLiteral makes the wildcards
// plain characters; the two options combine.
TEST(MatchFileName, Patterns) {
  struct Case {
    const char* pattern;
    const char* name;
    unsigned options;
    bool match;
  } cases[] = {
      {"*.*", "README", 0, true},  // the old "every file"
      {"*.*", "a.b.c", 0, true},
      {"*.", "README", 0, true},  // names without a dot
      {"*.", "X.DIR", 0, false},
      {"READ*.", "README", 0, true},
      {"*", ".profile", 0, true},
      {"*.ini", "bulkreq.ini", 0, true},
      {"*.ini", "bulkreq.ini.bak", 0, false},
      {"b?lk*", "bulkreq.ini", 0, true},
      {"?", "音", 0, true},  // '?' is one character, not one byte
      {"??", "音", 0, false},
      {"*色", "音色", 0, true},
      {"a*b*c", "axxbyyc", 0, true},
      {"a*b*c", "axxbyyd", 0, false},
      {"bulkreq.ini", "BULKREQ.INI", 0, false},
      {"bulkreq.ini", "BULKREQ.INI", vmx::kFindIgnoreCase, true},
      {"*.INI", "x.ini", vmx::kFindIgnoreCase, true},
      {"*.ini", "*.ini", vmx::kFindLiteral, true},
      {"*.ini", "x.ini", vmx::kFindLiteral, false},
      {"Bulkreq.INI", "bulkreq.ini", vmx::kFindLiteral | vmx::kFindIgnoreCase, true},
      {"", "", 0, true},
      {"", "a", 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vmx::MatchFileName(c.pattern, c.name, c.options), c.match) << c.pattern << " / " << c.name;
}

class FindFileTest : public ::testing::Test {
 protected:
  std::string P(const std::string& name) const { return m_scratch.Path(name); }
  void Touch(const std::string& name, const std::string& bytes = "x") const { std::ofstream(P(name)) << bytes; }

  // Runs a whole search. The set drops the order, which the file system decides, but it also hides
  // a repeated name, and a failing FindFirst looks the same as no match.
  std::set<std::string> Names(const std::string& pattern, unsigned attrib) const {
    std::set<std::string> out;
    vmx::FindRecord r;
    for (int rc = vmx::FindFirst(P(pattern), attrib, r); rc == 0; rc = vmx::FindNext(r)) out.insert(r.name);
    return out;
  }
  vmx::test::ScratchDir m_scratch;
  const fs::path& m_dir = m_scratch.Root();
};

TEST_F(FindFileTest, AttributeMaskDecidesWhatIsDelivered) {
  Touch("file");
  Touch("ro");
  fs::permissions(P("ro"), fs::perms::owner_read);
  Touch(".hidden");
  fs::create_directory(P("sub"));
  fs::create_directory(P(".hsub"));
  fs::create_symlink(P("file"), P("link"));
  // Neither the dangling link nor the pipe is in an expected set below, whatever the mask, while
  // the link to a regular file counts as a file.
  fs::create_symlink(P("nowhere"), P("dangling"));
  ASSERT_EQ(::mkfifo(P("pipe").c_str(), 0600), 0);
  using S = std::set<std::string>;
  EXPECT_EQ(Names("*", vmx::kFindNormal), (S{"file", "ro", "link"}));
  EXPECT_EQ(Names("*", vmx::kFindReadOnly), (S{"file", "ro", "link"}));  // read-only files come always
  EXPECT_EQ(Names("*", vmx::kFindHidden), (S{"file", "ro", "link", ".hidden"}));
  // The directory bit adds folders to the files, and * does not bring in the . and .. entries.
  EXPECT_EQ(Names("*", vmx::kFindDirectory), (S{"file", "ro", "link", "sub"}));
  EXPECT_EQ(Names("*", vmx::kFindDirectory | vmx::kFindHidden), (S{"file", "ro", "link", ".hidden", "sub", ".hsub"}));
}

TEST_F(FindFileTest, RecordDescribesTheEntry) {
  Touch("data.syx", std::string(136, 'v'));
  fs::permissions(P("data.syx"), fs::perms::owner_read | fs::perms::group_read);
  std::tm t{};
  t.tm_year = 2001 - 1900;
  t.tm_mon = 1;
  t.tm_mday = 3;
  t.tm_hour = 4;
  t.tm_min = 5;
  t.tm_sec = 7;
  // A negative value lets mktime decide whether summer time applies, so 04:05:07 is local time.
  t.tm_isdst = -1;
  const utimbuf times{std::mktime(&t), std::mktime(&t)};
  ASSERT_EQ(::utime(P("data.syx").c_str(), &times), 0);
  fs::create_directory_symlink(P("."), P("here"));

  vmx::FindRecord r;
  ASSERT_EQ(vmx::FindFirst(P("*.SYX"), 0, r, vmx::kFindIgnoreCase), 0);
  EXPECT_EQ(r.name, "data.syx");
  EXPECT_EQ(r.size, 136u);
  EXPECT_EQ(r.attrib, vmx::kFindReadOnly);
  // The year counts from 1980 and the month from 1: 2001 gives 21, and tm_mon 1 is February, so 2.
  EXPECT_EQ(r.wrDate, (21 << 9) | (2 << 5) | 3);
  // Seconds are kept in units of two, so 7 is stored as 3.
  EXPECT_EQ(r.wrTime, (4 << 11) | (5 << 5) | 3);
  EXPECT_FALSE(r.symlink);
  EXPECT_EQ(vmx::FindNext(r), ENOENT);
  EXPECT_EQ(vmx::FindNext(r), ENOENT);  // stays ended

  ASSERT_EQ(vmx::FindFirst(P("here"), vmx::kFindDirectory, r), 0);
  EXPECT_EQ(r.attrib & vmx::kFindDirectory, vmx::kFindDirectory);
  EXPECT_TRUE(r.symlink);
}

TEST_F(FindFileTest, NothingToEnumerate) {
  Touch("file");
  vmx::FindRecord r;
  EXPECT_EQ(vmx::FindFirst(P("*.none"), 0, r), ENOENT);
  EXPECT_EQ(vmx::FindFirst(P("missing/*"), 0, r), ENOENT);
  EXPECT_EQ(vmx::FindFirst(P("file/*"), 0, r), ENOTDIR);
  // After a failed FindFirst the record may still be passed on and reports the plain end, not the
  // earlier ENOTDIR.
  EXPECT_EQ(vmx::FindNext(r), ENOENT);
}

}  // namespace
