// The choice of the system's MIDI, on a machine whose system has none of it
// (no /dev/snd here, and a JACK server name that nothing serves): nothing
// opens, nothing is printed, no server is started, and what was tried is
// told with its cause.
#if defined(VMX_SYSTEM_MIDI)

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/midi/SystemDriver.h"
#include "platform/midi/jack/JackDriver.h"

namespace {

constexpr const char* kNoServer = "velmorax-no-such-server";

// True when some process runs a JACK server under that name.
bool ServerProcessFor(const std::string& name) {
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (dirent* d = readdir(proc)) {
    // A process that ends meanwhile fails the read (ESRCH): it runs no server.
    const int fd = ::open((std::string("/proc/") + d->d_name + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::string cmdline;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) cmdline.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    if (cmdline.find("jackd") != std::string::npos && cmdline.find(name) != std::string::npos) found = true;
  }
  closedir(proc);
  return found;
}

class JackSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("JACK_DEFAULT_SERVER", kNoServer, 1);
    ::unsetenv("JACK_NO_START_SERVER");  // the driver must not rely on it
    m_alsa = ::access("/dev/snd/seq", R_OK | W_OK) == 0;
  }
  void TearDown() override { ::unsetenv("VELMORAX_MIDI_API"); }
  bool m_alsa = false;
};

TEST_F(JackSystem, NoServerMeansNoDriverSilentlyAndNoServerStarted) {
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(vmx::midi::OpenJackDriver(), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(ServerProcessFor(kNoServer));
}

TEST_F(JackSystem, TheChoiceHonoursVelmoraxMidiApiAndStaysQuiet) {
  using Api = vmx::midi::UnreachedMidi::Api;
  struct Row {
    const char* api;  // null: unset
    bool opens;
    std::vector<Api> unreached;  // when ALSA does not open
  };
  const Row rows[] = {{"none", false, {}},
                      {"jack", false, {Api::Jack}},
                      {"alsa", m_alsa, {Api::Alsa}},
                      {nullptr, m_alsa, {Api::Alsa, Api::Jack}},
                      {"bogus", m_alsa, {Api::Alsa, Api::Jack}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.api ? r.api : "(unset)");
    if (r.api)
      ::setenv("VELMORAX_MIDI_API", r.api, 1);
    else
      ::unsetenv("VELMORAX_MIDI_API");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    std::vector<vmx::midi::UnreachedMidi> unreached;
    EXPECT_EQ(vmx::midi::CreateSystemDriver(unreached) != nullptr, r.opens);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    if (r.opens) {
      EXPECT_TRUE(unreached.empty());
      continue;
    }
    ASSERT_EQ(unreached.size(), r.unreached.size());
    for (std::size_t i = 0; i < unreached.size(); ++i) {
      EXPECT_EQ(unreached[i].api, r.unreached[i]);
      // No sequencer device here; no server of that name.
      const int cause = unreached[i].api == Api::Jack ? ECONNREFUSED : (::access("/dev/snd/seq", F_OK) ? ENOENT : 0);
      if (cause) {
        EXPECT_EQ(unreached[i].error, cause);
      }
    }
  }
  EXPECT_FALSE(ServerProcessFor(kNoServer));
}

}  // namespace

#endif  // VMX_SYSTEM_MIDI
