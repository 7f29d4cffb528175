// The window program's exit status as the shell sees it: 0 after every
// normal close, 1 without a display, with one line that says what to do.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/cli/support/Program.h"

namespace {

using vmx::test::Sandbox;

class ExitStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ports set, so no first-start hint waits for a click.
    box.Write("velmorax.ini", "[MIDI device ID]\nOut=0\nIn=0\n");
    box.SetEnv("VELMORAX_MIDI_API", "none");
  }
  Sandbox box;
};

TEST_F(ExitStatus, ZeroAfterEveryNormalClose) {
  box.SetEnv("QT_QPA_PLATFORM", "offscreen");
  // 2 is the EXIT button's id.
  for (const char* actions : {"click:2", "esc", "close"}) {
    SCOPED_TRACE(actions);
    box.SetEnv("VMX_TEST_ACTIONS", actions);
    const auto o = box.Run({});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.signal, 0);
    // The settings were written on the way out.
    const auto ini = box.Read("velmorax.ini");
    EXPECT_NE(std::string(ini.begin(), ini.end()).find("[Window]"), std::string::npos);
  }
}

TEST_F(ExitStatus, OneWithoutADisplayAndALineThatPointsToTheTerminal) {
  struct Case {
    const char* what;
    std::optional<std::string> qpa, display;
  } cases[] = {
      {"nothing set", std::nullopt, std::nullopt},
      {"X11 asked for, no DISPLAY", "xcb", std::nullopt},
      {"a DISPLAY nobody serves", std::nullopt, ":93"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box.SetEnv("QT_QPA_PLATFORM", c.qpa);
    box.SetEnv("DISPLAY", c.display);
    box.SetEnv("WAYLAND_DISPLAY", std::nullopt);
    box.SetEnv("XDG_SESSION_TYPE", std::nullopt);
    const auto o = box.Run({});
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_NE(o.err.find("no display"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("velmorax --help"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("Reinstalling"), std::string::npos) << o.err;
  }
}

// Ended from outside during RCV (a logout's SIGHUP, SIGTERM): nobody can be
// asked where to save, so the recording stays under its temporary name, the
// settings are written, and the next start says once where it is.
TEST_F(ExitStatus, AnEndFromOutsideDuringRcvKeepsTheRecordingAndTheNextStartSaysWhere) {
  box.SetEnv("QT_QPA_PLATFORM", "offscreen");
  // RCV (1013) with the request dialog's first request, which the loopback
  // brings straight back into the recording.
  box.Write("bulkreq.ini", "[Test]\nIdentity;F0 7E 7F 06 01 F7;\n");
  const vmx::test::Bytes request = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
  struct Case {
    const char* what;
    int signal;
    bool nameDeleted;  // the recording's name removed meanwhile: its bytes go elsewhere
  } cases[] = {{"SIGTERM", SIGTERM, false}, {"SIGHUP, the name deleted", SIGHUP, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box.SetEnv("VMX_TEST_ACTIONS", "click:1013,enter");
    vmx::test::Running program = box.Start({});
    std::string temp;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         temp.empty() && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(10)))
      for (const std::string& name : box.Files())
        if (name.starts_with("bk") && std::filesystem::file_size(box.Path(name)) == request.size()) temp = name;
    ASSERT_FALSE(temp.empty()) << program.Wait().err;
    if (c.nameDeleted) std::filesystem::remove(box.Path(temp));
    program.Signal(c.signal);
    auto o = program.Wait();
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.signal, 0);
    const auto ini = box.Read("velmorax.ini");
    const std::string settings(ini.begin(), ini.end());
    EXPECT_NE(settings.find("[Window]"), std::string::npos) << settings;
    if (!c.nameDeleted) {
      EXPECT_EQ(box.Read(temp), request);
    }

    // Told once, at the next start, with the place to find it.
    box.SetEnv("VMX_TEST_ACTIONS", "box,click:2");
    o = box.Run({});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    const std::string told = "box: 前回は受信中にプログラムが終了させられたため、受信データを保存せずに次の一時ファイルに残しました：";
    const std::size_t at = o.err.find(told);
    ASSERT_NE(at, std::string::npos) << o.err;
    const std::string where = o.err.substr(at + told.size(), o.err.find('\n', at) - at - told.size());
    if (!c.nameDeleted) {
      EXPECT_EQ(std::filesystem::path(where), box.Path(temp));
    }
    const std::filesystem::path found(where);
    EXPECT_EQ(box.Read(found.lexically_relative(box.dir()).string()), request) << where;
    box.SetEnv("VMX_TEST_ACTIONS", "click:2");
    o = box.Run({});
    EXPECT_EQ(o.err.find("box: "), std::string::npos) << "told twice: " << o.err;
    std::filesystem::remove(found);
  }
}

}  // namespace
