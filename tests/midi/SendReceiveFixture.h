// What the sending, reception and channel-message tests share: the recording
// backend as the system's (tests/support/RecordingMidi.h), a disk that really
// fills, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "midi/Midi.h"
#include "platform/GlobalMemory.h"
#include "platform/midi/BuiltinFaults.h"
#include "platform/midi/InputAssembler.h"
#include "platform/midi/MidiTesting.h"
#include "tests/support/Bytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RecordingMidi.h"

namespace vmx::test {

// Faults with some switches set: With([](auto& f) { f.completeProbes = 2; }).
template <typename Set>
midi::builtin::Faults With(Set set) {
  midi::builtin::Faults f;
  set(f);
  return f;
}

// F0, size - 2 data bytes (00-7F, varied by seed), F7.
inline Bytes SysEx(std::size_t size, BYTE seed = 0) {
  Bytes b(size);
  b.front() = 0xF0;
  for (std::size_t i = 1; i + 1 < size; ++i) b[i] = static_cast<BYTE>((i * 5 + seed * 11) & 0x7F);
  b.back() = 0xF7;
  return b;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class MidiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("VELMORAX_BUILTIN_MIDI");
    ::setenv("VELMORAX_MIDI_RATE", "0", 1);
    m_rec = std::make_unique<RecordingMidi>();
    midi::builtin::ClearFaults();
    vmx::SetGlobalAllocsBeforeFailure(-1);
    m_dir = std::filesystem::temp_directory_path() /
           ("vmx-midi-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    m_blocksBefore = vmx::GlobalBlocksInUse();
  }
  void TearDown() override {
    midi.StopReceiveToFile();
    midi.CloseOut();
    midi.CloseIn();
    vmx::SetGlobalAllocsBeforeFailure(-1);
    midi::builtin::ClearFaults();
    midi::ResetMidiSystem();
    ::unsetenv("VELMORAX_MIDI_RATE");
    std::filesystem::remove_all(m_dir);
  }

  std::string Path(const std::string& name) const { return (m_dir / name).string(); }
  std::string WriteFile(const std::string& name, const Bytes& bytes) const {
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    return Path(name);
  }
  std::vector<Bytes> Longs() const { return m_rec->Longs(); }
  std::vector<DWORD> Shorts() const { return m_rec->Shorts(); }
  // Bytes arriving at the recorder's input port.
  void Feed(const Bytes& bytes) { ASSERT_TRUE(m_rec->Feed(bytes)) << "input not open"; }
  std::size_t BlocksLeft() const { return vmx::GlobalBlocksInUse() - m_blocksBefore; }
  static bool SameRow(const MessageRecord& a, const MessageRecord& b) { return a.id == b.id && a.flags == b.flags; }
  static std::string DriverText(MMRESULT r) {
    char text[128] = {};
    midiOutGetErrorText(r, text, sizeof text);
    return text;
  }

  CMidi midi;
  std::unique_ptr<RecordingMidi> m_rec;
  std::filesystem::path m_dir;
  std::size_t m_blocksBefore = 0;
};

}  // namespace vmx::test
