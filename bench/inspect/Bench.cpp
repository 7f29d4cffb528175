// The check a recording gets at the stop, alone: 64 MiB of 6-byte and of
// mixed messages read into their messages and counted, in CPU nanoseconds a
// message, best of five. "inspect" is what the stop and `velmorax info`
// without a listing do; "describe" reads the same in 64 KiB blocks and
// describes every item, as a listing does; "problems" tells only the faults
// and failing checksums, as the check before a send does.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/BenchSupport.h"
#include "dump/Report.h"

namespace {

template <typename F>
double BestCpu(F&& f) {
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const double t0 = bench::ProcessCpuSeconds();
    f();
    best = std::min(best, bench::ProcessCpuSeconds() - t0);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  for (const bool mixed : {false, true}) {
    const bench::Bytes bytes = bench::ShortOrMixed(mixed, mib << 20);
    std::uint64_t messages = 0;
    const double inspect = BestCpu([&] { messages = vmx::dump::Inspect(bytes).messages; });
    const double describe = BestCpu([&] {
      vmx::dump::Tally tally;
      vmx::dump::Reader reader([&](const vmx::dump::Item& item) { tally.Add(item, vmx::dump::Describe(item)); });
      for (std::size_t at = 0; at < bytes.size(); at += 64 * 1024)
        reader.Feed(std::span<const BYTE>(bytes).subspan(at, std::min<std::size_t>(64 * 1024, bytes.size() - at)));
      reader.Finish();
      if (tally.messages != messages) std::abort();
    });
    const double problems = BestCpu([&] {
      if (vmx::dump::InspectProblems(bytes, [](std::uint64_t, const vmx::dump::Item&, const vmx::dump::Description&) {})
              .messages != messages)
        std::abort();
    });
    const auto ns = [&](double cpu) { return cpu * 1e9 / static_cast<double>(messages); };
    std::printf("%-6s %3zu MiB %9llu messages, CPU-s and ns a message: inspect %6.3f %6.1f  describe %6.3f %6.1f  "
                "problems %6.3f %6.1f\n",
                mixed ? "mixed" : "6-byte", mib, static_cast<unsigned long long>(messages), inspect, ns(inspect), describe,
                ns(describe), problems, ns(problems));
  }
  return 0;
}
