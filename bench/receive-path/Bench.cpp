// The driver-to-file half of reception alone, without a server: 64 MiB of
// 6-byte and of mixed messages handed to an input's assembler in 4 KiB
// chunks (as a JACK input's reader does), each chunk followed by the polls
// of the terminal's receive until none has a block, into a recording on the
// disk. CPU nanoseconds a message for the chunks and the polls, best of
// five; the stop (the recording's check, measured alone by bench_inspect)
// is not counted.
//
//   bench_receive_path [MiB [short | mixed]]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "platform/midi/Driver.h"
#include "platform/midi/InputAssembler.h"
#include "platform/midi/MidiTesting.h"
#include "receive/ReceiveSession.h"

namespace {

using vmx::midi::InputAssembler;

// One input, whose assembler the bench feeds itself.
class FedInput : public vmx::midi::Driver {
 public:
  explicit FedInput(InputAssembler*& in) : m_in(in) {}
  std::vector<std::string> OutputNames() override { return {}; }
  std::vector<std::string> InputNames() override { return {"fed"}; }
  MMRESULT OpenOutput(std::size_t, std::unique_ptr<vmx::midi::OutputConnection>&) override {
    return MMSYSERR_NOTSUPPORTED;
  }
  MMRESULT OpenInput(std::size_t, std::unique_ptr<vmx::midi::InputConnection>& out) override {
    auto in = std::make_unique<InputAssembler>();
    m_in = in.get();
    out = std::move(in);
    return MMSYSERR_NOERROR;
  }

 private:
  InputAssembler*& m_in;
};

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  const std::string only = argc > 2 ? argv[2] : "";
  ::setenv("VELMORAX_BUILTIN_MIDI", "0", 1);
  InputAssembler* in = nullptr;
  vmx::midi::InstallSystemDriver(std::make_unique<FedInput>(in));
  const std::string recording = bench::TempFile("receive-path", {});
  bool ok = true;
  for (const bool mixed : {false, true}) {
    if (!only.empty() && only != (mixed ? "mixed" : "short")) continue;
    const bench::Bytes bytes = bench::ShortOrMixed(mixed, mib << 20);
    const auto messages = static_cast<double>(std::count(bytes.begin(), bytes.end(), BYTE{0xF0}));
    double best = 1e30;
    for (int run = 0; run < 5 && ok; ++run) {
      CMidi midi;
      CReceiveSession session(midi);
      if (!midi.OpenIn(0) || !session.StartAt(recording)) {
        std::fprintf(stderr, "cannot start: %s\n", session.m_status.textEn.c_str());
        return 2;
      }
      std::uint64_t got = 0;
      const double t0 = bench::ProcessCpuSeconds();
      for (std::size_t at = 0; at < bytes.size(); at += 4096) {
        in->Receive({bytes.data() + at, std::min<std::size_t>(4096, bytes.size() - at)});
        for (;;) {
          const CReceiveSession::Block block = session.Poll();
          if (!block.written || block.bytes == 0) break;
          got += block.bytes;
        }
      }
      best = std::min(best, bench::ProcessCpuSeconds() - t0);
      session.Stop();
      ok = got == bytes.size() && session.Verdict() == ReceiveVerdict::Whole;
    }
    if (!ok) {
      std::fprintf(stderr, "the recording is not the dump\n");
      return 1;
    }
    std::printf("%-6s %3zu MiB %9.0f messages  %7.3f CPU-s %6.1f ns/message\n", mixed ? "mixed" : "6-byte", mib,
                messages, best, best * 1e9 / messages);
  }
  return 0;
}
