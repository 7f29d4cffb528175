// Arbitrary bytes as a dump file through SendFile into a backend that records
// the blocks it is handed. Checks that each block is a slice of one 256-byte
// chunk of the file, in file order, and that exactly the bytes between an F7
// and the next F0 are left out, wherever the chunks fall.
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
  bool inMessage = false;
  auto skip = [&] {  // past the bytes between messages
    while (pos < size && !inMessage && data[pos] != 0xF0) ++pos;
  };
  for (const Bytes& b : blocks) {
    VMX_FUZZ_CHECK(!b.empty() && b.size() <= kChunk);
    skip();
    VMX_FUZZ_CHECK(pos + b.size() <= size);
    VMX_FUZZ_CHECK((pos + b.size() - 1) / kChunk == pos / kChunk);  // within one chunk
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
