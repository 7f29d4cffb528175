// Arbitrary bytes as a dump file through SendFile into a backend that records
// the blocks it is handed. The file is sent if and only if it makes what a
// dump file sends (raw, a MIDI file, hex text); then each block is a slice of
// one 256-byte chunk of a part of that, in order, and exactly the bytes
// between an F7 and the next F0 are left out, wherever the chunks fall.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "dump/Outgoing.h"
#include "midi/Midi.h"
#include "platform/GlobalMemory.h"
#include "platform/midi/Clock.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/RecordingMidi.h"

namespace {

using vmx::test::Bytes;

struct Setup {
  Setup() { VMX_FUZZ_CHECK(midi.OpenOut(vmx::test::kRecorder) != 0); }
  // A MIDI file's gaps jump the clock instead of taking time.
  vmx::midi::FakeClock clock;
  vmx::midi::ScopedClock scoped{clock};
  vmx::test::RecordingMidi recorder;
  CMidi midi;
  vmx::fuzz::InputFile file;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t inputSize) {
  static Setup* s = new Setup;
  constexpr std::size_t kChunk = 256;
  s->recorder.Clear();
  s->file.Write(input, inputSize);
  const BOOL ok = s->midi.SendFile(s->file.Path());
  const std::vector<Bytes> blocks = s->recorder.Longs();

  VMX_FUZZ_CHECK(vmx::GlobalBlocksInUse() == 0);
  vmx::dump::Outgoing outgoing;
  StatusRecord status;
  if (inputSize == 0 || !vmx::dump::MakeOutgoing(Bytes(input, input + inputSize), nullptr, outgoing, status)) {
    VMX_FUZZ_CHECK(!ok);
    VMX_FUZZ_CHECK(blocks.empty());
    return 0;
  }
  VMX_FUZZ_CHECK(ok);
  const std::uint8_t* data = outgoing.bytes.data();
  const std::size_t size = outgoing.bytes.size();
  // The chunk a byte is in: its part's, counted from the part's start.
  auto chunkOf = [&](std::size_t at) {
    std::size_t part = 0;
    while (part + 1 < outgoing.parts.size() && outgoing.parts[part + 1].offset <= at) ++part;
    return std::pair(part, (at - outgoing.parts[part].offset) / kChunk);
  };

  std::size_t pos = 0;  // next file byte not yet accounted for
  bool inMessage = false;
  auto skip = [&] {  // past the bytes between messages
    while (pos < size && !inMessage && data[pos] != 0xF0) ++pos;
  };
  for (const Bytes& b : blocks) {
    VMX_FUZZ_CHECK(!b.empty() && b.size() <= kChunk);
    skip();
    VMX_FUZZ_CHECK(pos + b.size() <= size);
    VMX_FUZZ_CHECK(chunkOf(pos + b.size() - 1) == chunkOf(pos));  // within one chunk
    VMX_FUZZ_CHECK(std::equal(b.begin(), b.end(), data + pos));
    for (const std::uint8_t byte : b) {
      VMX_FUZZ_CHECK(inMessage || byte == 0xF0);
      if (byte == 0xF0) inMessage = true;
      else if (byte == 0xF7) inMessage = false;
    }
    pos += b.size();
  }
  skip();
  VMX_FUZZ_CHECK(pos == size);  // nothing of a message left unsent
  return 0;
}
