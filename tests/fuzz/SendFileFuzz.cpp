// Arbitrary bytes as a dump file through SendFile into a backend that records
// the blocks it is handed. Checks that each block is a slice of one 256-byte
// chunk of the file, in file order, and that a byte is left out only between
// an F7 and the next F0 of its chunk: no message start is ever dropped.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "midi/Midi.h"
#include "platform/GlobalMemory.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/RecordingMidi.h"

namespace {

using vmx::test::Bytes;

struct Setup {
  Setup() { VMX_FUZZ_CHECK(midi.OpenOut(vmx::test::kRecorder) != 0); }
  vmx::test::RecordingMidi recorder;
  CMidi midi;
  vmx::fuzz::InputFile file;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup* s = new Setup;
  constexpr std::size_t kChunk = 256;
  s->recorder.Clear();
  s->file.Write(data, size);
  const BOOL ok = s->midi.SendFile(s->file.Path());
  const std::vector<Bytes> blocks = s->recorder.Longs();

  VMX_FUZZ_CHECK(vmx::GlobalBlocksInUse() == 0);
  if (size == 0 || data[0] != 0xF0) {
    VMX_FUZZ_CHECK(!ok);
    VMX_FUZZ_CHECK(blocks.empty());
    return 0;
  }
  VMX_FUZZ_CHECK(ok);

  std::size_t pos = 0;  // next file byte not yet accounted for
  for (const Bytes& b : blocks) {
    VMX_FUZZ_CHECK(!b.empty() && b.size() <= kChunk);
    // Find where the block starts: the bytes skipped before it.
    // A block that ends inside its chunk was cut after an F7: what follows up
    // to the chunk's next F0 (or its end) is skipped.
    std::size_t start = pos;
    if (pos % kChunk != 0) {
      VMX_FUZZ_CHECK(data[pos - 1] == 0xF7);
      const std::size_t chunkEnd = std::min(size, (pos / kChunk + 1) * kChunk);
      while (start < chunkEnd && data[start] != 0xF0) ++start;
    }
    for (std::size_t i = pos; i < start; ++i) VMX_FUZZ_CHECK(data[i] != 0xF0);
    VMX_FUZZ_CHECK(start + b.size() <= size);
    VMX_FUZZ_CHECK((start + b.size() - 1) / kChunk == start / kChunk);  // within one chunk
    VMX_FUZZ_CHECK(std::equal(b.begin(), b.end(), data + start));
    pos = start + b.size();
  }
  // Whatever is left unsent is junk after an F7: never the start of a message.
  VMX_FUZZ_CHECK(pos == size || data[pos - 1] == 0xF7);
  for (std::size_t i = pos; i < size; ++i) {
    if (i % kChunk == 0) VMX_FUZZ_CHECK(false);  // a whole chunk dropped
    VMX_FUZZ_CHECK(data[i] != 0xF0);
  }
  return 0;
}
