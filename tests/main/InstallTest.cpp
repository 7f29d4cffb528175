// `cmake --install` into a scratch prefix: the program, its desktop entry,
// its icons and its data where the desktop and the program look for them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Width and height from a PNG's header; 0 x 0 when it is no PNG.
std::pair<int, int> PngSize(const fs::path& p) {
  const std::string b = ReadText(p);
  if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  const auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(b[at]) << 24) | (static_cast<unsigned char>(b[at + 1]) << 16) |
           (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
  };
  return {be32(16), be32(20)};
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix = fs::temp_directory_path() / ("vmx-install-" + std::to_string(::getpid()));
    fs::remove_all(prefix);
    const std::string log = (prefix.string() + ".log");
    const std::string command = Quote(VMX_CMAKE) + " --install " + Quote(VMX_BUILD_DIR) + " --prefix " +
                                Quote(prefix.string()) + " >" + Quote(log) + " 2>&1";
    const int rc = std::system(command.c_str());
    ASSERT_EQ(rc, 0) << ReadText(log);
    fs::remove(log);
  }
  void TearDown() override { fs::remove_all(prefix); }
  fs::path prefix;
};

TEST_F(Install, LaysOutTheProgramItsEntryIconsAndData) {
  const fs::path exe = prefix / "bin/velmorax";
  ASSERT_TRUE(fs::is_regular_file(exe));
  EXPECT_EQ(::access(exe.c_str(), X_OK), 0);
  const fs::path windows = prefix / "libexec/velmorax/velmorax-window";
  ASSERT_TRUE(fs::is_regular_file(windows));
  EXPECT_EQ(::access(windows.c_str(), X_OK), 0);
  const std::string entry = ReadText(prefix / "share/applications/velmorax.desktop");
  EXPECT_NE(entry.find("\nExec=velmorax %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=audio/x-midi-sysex;\n"), std::string::npos) << entry;
  EXPECT_NE(ReadText(prefix / "share/mime/packages/velmorax.xml").find("\"audio/x-midi-sysex\""), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=velmorax\n"), std::string::npos) << entry;
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const fs::path icon =
        prefix / "share/icons/hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps/velmorax.png";
    EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << icon;
  }
  EXPECT_NE(ReadText(prefix / "share/icons/hicolor/scalable/apps/velmorax.svg").find("<svg"), std::string::npos);
  EXPECT_NE(ReadText(prefix / "share/velmorax/help/index.html").find("<html"), std::string::npos);
  EXPECT_NE(ReadText(prefix / "share/velmorax/bulkreq.ini").find("[Velmorax Virtual Synth]"), std::string::npos);
}

TEST_F(Install, TheInstalledProgramFindsItsSampleRequests) {
  // A home, a configuration and a working directory with no bulkreq.ini of
  // their own: the one found is the installed sample.
  const fs::path home = prefix / "home";
  fs::create_directories(home);
  const std::string out = (prefix / "out.txt").string();
  // The window program finds the data from libexec/ as velmorax does from bin/.
  for (const char* program : {"bin/velmorax", "libexec/velmorax/velmorax-window"}) {
    SCOPED_TRACE(program);
    const std::string command = "cd " + Quote(home.string()) + " && env -i PATH=/usr/bin:/bin HOME=" +
                                Quote(home.string()) + " LANG=C.UTF-8 VELMORAX_MIDI_API=none " +
                                Quote((prefix / program).string()) + " request list >" + Quote(out) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadText(out);
    EXPECT_NE(ReadText(out).find("Velmorax Virtual Synth"), std::string::npos) << ReadText(out);
  }
}

}  // namespace
