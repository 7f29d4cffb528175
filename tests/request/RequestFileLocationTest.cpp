#include "request/RequestFileLocation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "request/RequestFile.h"
#include "tests/request/support/RequestTestSupport.h"
#include "tests/support/SourceDir.h"

using vmx::test::Bytes;
using vmx::test::Devices;
using vmx::test::Kinds;

namespace {

// The process's current directory and PATH, put back after each test.
class RequestFileLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buf[4096];
    ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
    m_oldCwd = buf;
    if (const char* p = std::getenv("PATH")) m_oldPath = p;
    for (const char* d : {"cwd", "path1", "path2", "start", "config", "data"})
      std::filesystem::create_directories(m_dir.Path(d));
    ASSERT_EQ(::chdir(m_dir.Path("cwd").c_str()), 0);
    ::setenv("PATH", (m_dir.Path("path1") + "::" + m_dir.Path("path2")).c_str(), 1);
  }
  void TearDown() override {
    EXPECT_EQ(::chdir(m_oldCwd.c_str()), 0);
    if (m_oldPath) {
      ::setenv("PATH", m_oldPath->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }
  vmx::RequestFilePlaces Places() const { return {m_dir.Path("start"), m_dir.Path("config"), m_dir.Path("data")}; }

  vmx::test::ScratchDir m_dir;
  std::string m_oldCwd;
  std::optional<std::string> m_oldPath;
};

TEST_F(RequestFileLocationTest, PlacesInOrder) {
  // Each step adds the file to one more place, earlier in the order than all
  // before it; the newest must win every time.
  const char* order[] = {"data", "config", "start", "path2", "path1", "cwd"};
  EXPECT_EQ(vmx::FindRequestFile(Places()), "");
  for (const char* place : order) {
    const std::string path = m_dir.Write(std::string(place) + "/bulkreq.ini", "[D]\n");
    EXPECT_EQ(vmx::FindRequestFile(Places()), path) << place;
  }
}

TEST_F(RequestFileLocationTest, AnyCaseFoundAsOnDisk) {
  struct Case {
    const char* file;
  } cases[] = {{"start/BulkReq.INI"}, {"path2/BULKREQ.INI"}, {"cwd/Bulkreq.ini"}};
  for (const auto& c : cases) {
    const std::string path = m_dir.Write(c.file, "[D]\n");
    EXPECT_EQ(vmx::FindRequestFile(Places()), path) << c.file;
  }
}

// Several spellings in one folder: the directory's own order must not decide.
TEST_F(RequestFileLocationTest, ExactSpellingWinsInEveryPlace) {
  const char* others[] = {"BULKREQ.INI", "Bulkreq.ini", "bulkreq.INI", "BulkReq.Ini", "bULKREQ.INI",
                          "bulkREQ.ini", "BULKreq.INI", "bulkreq.inI"};
  for (const char* place : {"data", "config", "start", "path2", "cwd"}) {
    for (const char* name : others) m_dir.Write(std::string(place) + "/" + name, "[D]\n");
    // Without the exact name, the first in byte order, as along "PATH".
    EXPECT_EQ(vmx::FindRequestFile(Places()), m_dir.Path(std::string(place) + "/BULKREQ.INI")) << place;
    const std::string exact = m_dir.Write(std::string(place) + "/bulkreq.ini", "[D]\n");
    EXPECT_EQ(vmx::FindRequestFile(Places()), exact) << place;
  }
}

TEST_F(RequestFileLocationTest, DirectoriesOfThatNameDoNotCount) {
  for (const char* d : {"cwd/bulkreq.ini", "path1/bulkreq.ini", "start/BULKREQ.INI"})
    std::filesystem::create_directories(m_dir.Path(d));
  EXPECT_EQ(vmx::FindRequestFile(Places()), "");
  const std::string path = m_dir.Write("config/bulkreq.ini", "[D]\n");
  EXPECT_EQ(vmx::FindRequestFile(Places()), path);
}

// The bulkreq.ini the program ships: it lists the built-in synth and the
// universal messages, and every request builds the bytes the synth answers to.
TEST(SampleRequestFile, ParsesAndBuildsItsRequests) {
  const std::string source = vmx::test::SourceDir();
  CRequestFile f;
  vmx::test::ScriptedPrompt prompt{5};
  f.SetParamPrompt(&prompt);
  ASSERT_TRUE(f.Open((std::string(source) + "/res/bulkreq.ini").c_str()));
  const std::string synth = "Velmorax Virtual Synth", universal = "Universal (any instrument)";
  ASSERT_EQ(Devices(f), (std::vector<std::string>{synth, universal}));
  EXPECT_EQ(Kinds(f, synth), (std::vector<std::string>{"All voices", "One voice"}));
  EXPECT_EQ(Kinds(f, universal), (std::vector<std::string>{"Identity request", "Record only, no request"}));
  struct Case {
    const std::string& device;
    const char* kind;
    std::vector<int> bytes;
  } cases[] = {
      {synth, "All voices", {0xF0, 0x7D, 0x56, 0x00, 0x11, 0xF7}},
      {synth, "One voice", {0xF0, 0x7D, 0x56, 0x00, 0x10, 0x05, 0xF7}},
      {universal, "Identity request", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}},
      {universal, "Record only, no request", {}},
  };
  for (const auto& c : cases) {
    const BYTE* r = f.Assemble(c.device.c_str(), c.kind, 0);
    ASSERT_NE(r, nullptr) << c.kind << ": " << f.m_status.text;
    EXPECT_EQ(Bytes(r, f.GetRequestLength()), c.bytes) << c.kind;
  }
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(prompt.asked[0], (vmx::ParamQuestion{"VOICE NUMBER", 0, 63, 6}));
}

}  // namespace
