// How a recording reaches the user's name: never half-written under it, an
// existing file replaced only when asked, temporary files cleaned up or named.
#include "cli/FinalSave.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/Task.h"

namespace vmx::cli {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

class FinalSave : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "vmx-save-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(t.data()));
    m_dir = t;
    m_err = open_memstream(&m_errText, &m_errSize);
    m_io.out = m_err;
    m_io.err = m_err;
    g_taskNumberOverride = 4242;
  }
  void TearDown() override {
    g_taskNumberOverride = -1;
    std::fclose(m_err);
    std::free(m_errText);
    fs::remove_all(m_dir);
  }
  std::string Errors() {
    std::fflush(m_err);
    return std::string(m_errText, m_errSize);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A receive file holding text, made and held the way reception does.
  std::unique_ptr<CRecording> Recording(const std::string& text) {
    auto rec = std::make_unique<CRecording>();
    EXPECT_TRUE(CreateReceiveFile(m_dir.string(), *rec, m_io)) << Errors();
    EXPECT_EQ(::write(rec->File().Handle(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
    return rec;
  }

  fs::path m_dir;
  std::FILE* m_err = nullptr;
  char* m_errText = nullptr;
  std::size_t m_errSize = 0;
  Io m_io;
  static inline auto never = [] { return false; };
};

TEST_F(FinalSave, SavesTheBytesWithTheRecordingsTimeAndRemovesTheTemporaryFiles) {
  const auto rec = Recording("\xF0\x7D\x01\xF7");
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, rec->Path().c_str(), times, 0), 0);

  const fs::path target = m_dir / "voices.syx";
  EXPECT_EQ(SaveRecording(*rec, target.string(), false, never, m_io), SaveOutcome::Saved) << Errors();
  EXPECT_EQ(ReadAll(target), "\xF0\x7D\x01\xF7");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);
  EXPECT_EQ(Names(), std::vector<std::string>{"voices.syx"});
  EXPECT_EQ(Errors(), "");
}

TEST_F(FinalSave, ReceiveFileNeverTakesOverAFileAlreadyThere) {
  WriteAll(m_dir / "bk004242", "someone's");
  const auto rec = Recording("new");
  EXPECT_EQ(fs::path(rec->Path()).filename(), "bka04242");
  EXPECT_EQ(ReadAll(m_dir / "bk004242"), "someone's");
}

TEST_F(FinalSave, AFileThatAppearedMeanwhileIsKeptUnlessForced) {
  const auto rec = Recording("dump");
  const fs::path target = m_dir / "voices.syx";
  std::string where;
  ASSERT_TRUE(CheckTarget(target.string(), false, m_io, where));
  EXPECT_EQ(where, m_dir.string());
  WriteAll(target, "older");  // another program wrote it during the reception

  EXPECT_EQ(SaveRecording(*rec, target.string(), false, never, m_io), SaveOutcome::Failed);
  EXPECT_EQ(ReadAll(target), "older");
  EXPECT_EQ(ReadAll(rec->Path()), "dump");  // what arrived is still there
  EXPECT_NE(Errors().find("File exists; use --force to replace it: " + target.string()), std::string::npos) << Errors();
  EXPECT_EQ(Names().size(), 2u);

  // Forced, even over a read-only file.
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  EXPECT_EQ(SaveRecording(*rec, target.string(), true, never, m_io), SaveOutcome::Saved);
  EXPECT_EQ(ReadAll(target), "dump");
  EXPECT_EQ(Names(), std::vector<std::string>{"voices.syx"});
}

// The save renames the recording into place: a dump needs its size on the
// disk once, not twice.
TEST_F(FinalSave, AFileSystemWithRoomForOneCopyIsEnough) {
  const fs::path small = m_dir / "small";
  fs::create_directory(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a small tmpfs here";
  const std::string dump(40000, '\x11');
  {
    CRecording rec;
    ASSERT_TRUE(CreateReceiveFile(small.string(), rec, m_io)) << Errors();
    ASSERT_EQ(::write(rec.File().Handle(), dump.data(), dump.size()), static_cast<ssize_t>(dump.size()));
    EXPECT_EQ(SaveRecording(rec, (small / "voices.syx").string(), false, never, m_io), SaveOutcome::Saved) << Errors();
  }
  EXPECT_EQ(ReadAll(small / "voices.syx"), dump);
  EXPECT_EQ(Errors(), "");
  ::umount(small.c_str());
}

// Before the rename, and (a receive file deleted meanwhile) after the copy.
TEST_F(FinalSave, AbandonedSaveRemovesTheTemporaryFiles) {
  const fs::path target = m_dir / "voices.syx";
  for (int askedAt : {1, 2}) {
    const auto rec = Recording("dump");
    if (askedAt == 2) ::unlink(rec->Path().c_str());
    int asked = 0;
    EXPECT_EQ(SaveRecording(*rec, target.string(), false, [&] { return ++asked == askedAt; }, m_io),
              SaveOutcome::Abandoned);
    EXPECT_TRUE(Names().empty()) << askedAt;
  }
}

// Whatever happens to the receive file's name during the reception, the
// bytes we hold are saved and whatever stands under the name is left alone.
TEST_F(FinalSave, ARecordingDeletedOrReplacedIsStillSavedFromTheOpenFile) {
  WriteAll(m_dir / "private", "another user's secret");
  const fs::path target = m_dir / "voices.syx";
  struct Case {
    const char* what;
    std::function<void(const std::string&)> tamper;
    const char* note;
    std::vector<std::string> left;  // besides the target
  } cases[] = {
      {"deleted", [](const std::string& p) { ::unlink(p.c_str()); }, "The temporary file was deleted", {}},
      {"link to another file",
       [&](const std::string& p) {
         ::unlink(p.c_str());
         ASSERT_EQ(::symlink((m_dir / "private").c_str(), p.c_str()), 0);
       },
       "The temporary file was replaced", {"bk004242"}},
      {"directory",
       [](const std::string& p) {
         ::unlink(p.c_str());
         ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
       },
       "The temporary file was replaced", {"bk004242"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto rec = Recording("\xF0\x7D\x01\xF7");
    c.tamper(rec->Path());
    EXPECT_EQ(SaveRecording(*rec, target.string(), true, never, m_io), SaveOutcome::Saved) << Errors();
    EXPECT_EQ(ReadAll(target), "\xF0\x7D\x01\xF7");
    EXPECT_NE(Errors().find(c.note), std::string::npos) << Errors();
    EXPECT_EQ(ReadAll(m_dir / "private"), "another user's secret");
    std::vector<std::string> names = c.left;
    names.insert(names.end(), {"private", "voices.syx"});
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Names(), names);
    fs::remove_all(rec->Path());
  }
}

TEST_F(FinalSave, TargetsThatCannotBeSavedAreRefusedBeforeReceptionStarts) {
  std::string where;
  WriteAll(m_dir / "old.syx", "x");
  EXPECT_FALSE(CheckTarget((m_dir / "old.syx").string(), false, m_io, where));
  EXPECT_TRUE(CheckTarget((m_dir / "old.syx").string(), true, m_io, where));
  EXPECT_FALSE(CheckTarget(m_dir.string(), true, m_io, where));
  EXPECT_FALSE(CheckTarget((m_dir / "no-such-dir" / "a.syx").string(), true, m_io, where));
  EXPECT_FALSE(CheckTarget("", true, m_io, where));
  EXPECT_FALSE(CheckTarget((m_dir / std::string(300, 'a')).string(), true, m_io, where));
  EXPECT_EQ(Errors(),
            "velmorax: File exists; use --force to replace it: " + (m_dir / "old.syx").string() + "\n" +
                "velmorax: The target is a directory: " + m_dir.string() + "\n" +
                "velmorax: " + (m_dir / "no-such-dir" / "a.syx").string() + ": the folder " +
                (m_dir / "no-such-dir").string() + " does not exist\n" +
                "velmorax: COPY TARGET: Path specification error.\n" + "velmorax: " +
                (m_dir / std::string(300, 'a')).string() + ": Path specification error.\n");
}

}  // namespace
}  // namespace vmx::cli
