// A desktop test whose program plays into a recorder: the program runs over
// the tests' private JACK server (the test runs in a world of its own,
// tests/integration/jack-world) with its output connected to a recording
// client of the test and its input to a source client the test may make
// vanish. What the program sends reaches the recorder as the events it sent.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "res/ResourceIds.h"
#include "tests/desktop/support/Desktop.h"
#include "tests/integration/support/JackInstrument.h"

namespace vmx::test {

class JackDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop.Ready()) GTEST_SKIP() << desktop.Why();
    ASSERT_TRUE(recorder.IsOpen()) << recorder.Error();
    ASSERT_TRUE(source.IsOpen()) << source.Error();
    Sandbox& box = program.Files();
    box.SetEnv("VELMORAX_MIDI_API", "jack");
    box.SetEnv("JACK_DEFAULT_SERVER", TestJackServerName());
    box.SetEnv("JACK_NO_START_SERVER", "1");
    // Device numbers that no port has: the ports are found by their names.
    box.Write("velmorax.ini", "[MIDI device ID]\nOut=0\nIn=0\nOutName=" + recorder.InputPort() +
                                  "\nInName=" + source.OutputPort() + "\n");
    ASSERT_TRUE(program.Start()) << "the panel never showed: " << program.Stop().err;
  }
  void TearDown() override {
    ScreenshotIfFailed(desktop);
    const Outcome o = program.Stop();
    if (HasFailure()) {
      std::fprintf(stderr, "%s\nthe recorder: %s\n", desktop.State().c_str(), recorder.Error().c_str());
      std::fprintf(stderr, "the program (exit %d, signal %d) said on standard error:\n%s\n", o.exitCode, o.signal,
                   o.err.c_str());
    }
  }

  // The channel messages the recorder has received so far, one per event,
  // System-Exclusive left out.
  std::vector<Bytes> ChannelMessages() const {
    std::vector<Bytes> out;
    for (const auto& e : recorder.Events())
      if (!e.bytes.empty() && e.bytes[0] >= 0x80 && e.bytes[0] < 0xF0) out.push_back(e.bytes);
    return out;
  }
  // True once the recorder has received a channel message equal to m.
  bool WaitForMessage(const Bytes& m, milliseconds limit = milliseconds(10000)) const {
    return WaitUntil([&] {
      for (const Bytes& b : ChannelMessages())
        if (b == m) return true;
      return false;
    }, limit);
  }

  Desktop desktop;
  JackInstrument recorder{"recorder"};
  JackInstrument source{"source"};
  DesktopProgram program{desktop};
};

}  // namespace vmx::test
