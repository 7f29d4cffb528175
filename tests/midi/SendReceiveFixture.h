// What the sending, reception and channel-message tests share: a system
// backend of the test's own that records the long and short messages it is
// handed and lets the test feed its input by hand, synchronously; the built-in
// devices follow it (output/input 1 = loopback). Also a disk that really
// fills, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "midi/Midi.h"
#include "platform/GlobalMemory.h"
#include "platform/midi/BuiltinFaults.h"
#include "platform/midi/Driver.h"
#include "platform/midi/InputAssembler.h"
#include "platform/midi/MidiTesting.h"
#include "tests/support/FileSizeLimit.h"

namespace vmx::test {

using Bytes = std::vector<BYTE>;

// Device numbers with the recorder installed as the system's backend.
constexpr WORD kRecorder = 0;
constexpr WORD kLoopback = 1;

struct Recording {
  std::mutex mutex;
  std::vector<Bytes> longs;   // one entry per midiOutLongMsg block
  std::vector<DWORD> shorts;  // the packed values handed to midiOutShortMsg
  midi::InputAssembler* input = nullptr;  // the open input, fed by the test
};

class RecordingDriver : public midi::Driver {
 public:
  explicit RecordingDriver(std::shared_ptr<Recording> r) : r_(std::move(r)) {}
  std::vector<std::string> OutputNames() override { return {"Recorder"}; }
  std::vector<std::string> InputNames() override { return {"Feeder"}; }
  MMRESULT OpenOutput(std::size_t, std::unique_ptr<midi::OutputConnection>& out) override {
    out = std::make_unique<Output>(r_);
    return MMSYSERR_NOERROR;
  }
  MMRESULT OpenInput(std::size_t, std::unique_ptr<midi::InputConnection>& out) override {
    auto in = std::make_unique<Input>(r_);
    r_->input = in.get();
    out = std::move(in);
    return MMSYSERR_NOERROR;
  }

 private:
  // Completes every block at once: what the test sees is what the program handed over.
  class Output : public midi::OutputConnection {
   public:
    explicit Output(std::shared_ptr<Recording> r) : r_(std::move(r)) {}
    MMRESULT SendLong(MIDIHDR* h) override {
      {
        std::lock_guard lock(r_->mutex);
        r_->longs.emplace_back(h->lpData, h->lpData + h->dwBufferLength);
      }
      midi::CompleteHeader(h);
      return MMSYSERR_NOERROR;
    }
    MMRESULT SendShort(DWORD message) override {
      std::lock_guard lock(r_->mutex);
      r_->shorts.push_back(message);
      return MMSYSERR_NOERROR;
    }

   private:
    std::shared_ptr<Recording> r_;
  };
  class Input : public midi::InputAssembler {
   public:
    explicit Input(std::shared_ptr<Recording> r) : r_(std::move(r)) {}
    ~Input() override { r_->input = nullptr; }

   private:
    std::shared_ptr<Recording> r_;
  };
  std::shared_ptr<Recording> r_;
};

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
    rec_ = std::make_shared<Recording>();
    midi::InstallSystemDriver(std::make_unique<RecordingDriver>(rec_));
    midi::builtin::ClearFaults();
    vmx::SetGlobalAllocsBeforeFailure(-1);
    dir_ = std::filesystem::temp_directory_path() /
           ("vmx-midi-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    blocksBefore_ = vmx::GlobalBlocksInUse();
  }
  void TearDown() override {
    midi.StopReceiveToFile();
    midi.CloseOut();
    midi.CloseIn();
    vmx::SetGlobalAllocsBeforeFailure(-1);
    midi::builtin::ClearFaults();
    midi::ResetMidiSystem();
    ::unsetenv("VELMORAX_MIDI_RATE");
    std::filesystem::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string WriteFile(const std::string& name, const Bytes& bytes) const {
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    return Path(name);
  }
  static Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<Bytes> Longs() {
    std::lock_guard lock(rec_->mutex);
    return rec_->longs;
  }
  std::vector<DWORD> Shorts() {
    std::lock_guard lock(rec_->mutex);
    return rec_->shorts;
  }
  // Bytes arriving at the recorder's input port.
  void Feed(const Bytes& bytes) {
    ASSERT_NE(rec_->input, nullptr) << "input not open";
    rec_->input->Receive(bytes);
  }
  std::size_t BlocksLeft() const { return vmx::GlobalBlocksInUse() - blocksBefore_; }
  static bool SameRow(const MessageRecord& a, const MessageRecord& b) { return a.id == b.id && a.flags == b.flags; }
  static std::string DriverText(MMRESULT r) {
    char text[128] = {};
    midiOutGetErrorText(r, text, sizeof text);
    return text;
  }

  CMidi midi;
  std::shared_ptr<Recording> rec_;
  std::filesystem::path dir_;
  std::size_t blocksBefore_ = 0;
};

}  // namespace vmx::test
