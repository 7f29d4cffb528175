// What the benchmarks share: finding the loopback, making dump files, clocks.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "midi/Midi.h"

namespace bench {

using Bytes = std::vector<BYTE>;

// The loopback's output or input device number; exits with a message when absent.
WORD LoopbackOut(CMidi& m);
WORD LoopbackIn(CMidi& m);

// count System-Exclusive messages of size bytes each, back to back.
Bytes Messages(std::size_t count, std::size_t size);
// About bytes of 6-byte messages, or of mixed sizes: short ones, ones that go
// whole in one event, ones cut in pieces.
Bytes ShortOrMixed(bool mixed, std::size_t bytes);
// A file in the temporary directory holding bytes; removed at exit.
std::string TempFile(const std::string& name, const Bytes& bytes);

double WallSeconds();     // steady clock
// The ceiling of the loopback's path: bytes a second of copying these bytes
// through memory in pieces of `piece`, best of a few runs.
double MemoryCopyRate(const Bytes& bytes, std::size_t piece);
double ProcessCpuSeconds();  // all threads of the process
long PeakRssKiB();
long CurrentRssKiB();

}  // namespace bench
