// Small helpers over the MIDI functions for tests: find a device by name, send
// a block and wait for it, queue input blocks and collect what they recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/midi/Clock.h"
#include "platform/midi/MmSystem.h"

namespace vmx::test {

using Bytes = std::vector<BYTE>;

// Every test starts from a fresh MIDI system on a fake clock: no system ports,
// the built-in devices with no faults, the synth's factory bank, the cable's
// default rate.
class MidiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  midi::FakeClock clock;

 private:
  midi::Clock* m_previous = nullptr;
};

// The device number of the named output or input, or -1.
int FindOut(const std::string& name);
int FindIn(const std::string& name);
// Every output's or input's name, in device order.
std::vector<std::string> OutNames();
std::vector<std::string> InNames();

// One block on its way out: sends, waits for MHDR_DONE, unprepares.
// Returns the driver's flags when done (MHDR_DONE, with MHDR_FAILED if it failed).
DWORD SendBlock(HMIDIOUT out, const Bytes& bytes);

// Input blocks queued with a driver.
class InputBlocks {
 public:
  InputBlocks(HMIDIIN in, std::size_t count, std::size_t size);
  ~InputBlocks();
  // Waits for the oldest queued block, takes it, and queues it again (as a poll does) if asked.
  Bytes Next(bool requeue = true);
  bool NextDone() const;
  MIDIHDR& Header(std::size_t i) { return m_headers[i]; }

 private:
  HMIDIIN m_in;
  std::vector<std::vector<char>> m_blocks;
  std::vector<MIDIHDR> m_headers;
  std::size_t m_next = 0;
};

Bytes SysEx(std::size_t size, BYTE seed);

}  // namespace vmx::test
