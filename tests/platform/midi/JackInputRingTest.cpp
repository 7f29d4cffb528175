// What a JACK input's process callback hands its reader: an event the full
// ring cannot take is a hole where it was in the stream, counted as lost and
// ending the message it cuts, never bytes silently missing.
#if defined(VMX_SYSTEM_MIDI)

#include "platform/midi/jack/JackInputRing.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <vector>

#include "platform/midi/InputAssembler.h"
#include "tests/platform/midi/support/QueuedHeaders.h"

namespace {

using vmx::midi::InputAssembler;
using vmx::midi::JackInputRing;
using vmx::test::QueuedHeaders;
using Bytes = std::vector<BYTE>;

Bytes Event(std::size_t size, bool first, bool last, BYTE seed) {
  Bytes e(size, seed);
  if (first) e.front() = 0xF0;
  if (last) e.back() = 0xF7;
  return e;
}

// The process callback's first pass through a fresh ring: a page fault
// there waits for memory to be found (on a busy machine, reclaimed) and makes
// the cycle late, whose events a server without a synchronous mode drops.
TEST(JackInputRing, TheProcessCallbacksFirstPassTakesNoPageFault) {
  constexpr std::size_t kRing = 1 << 20;
  JackInputRing ring(kRing);
  ASSERT_TRUE(ring.Usable());
  const Bytes event = Event(256, false, false, 5);
  const auto faults = [] {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt + u.ru_majflt;
  };
  const long before = faults();
  for (std::size_t put = 0; put + event.size() < kRing; put += event.size()) ring.Put(event.data(), event.size());
  ring.EndCycle();
  // A fresh ring would take one for each of its 256 pages.
  EXPECT_LT(faults() - before, 32);
}

TEST(JackInputRing, AnEventTheFullRingCannotTakeIsCountedLostWhereItWas) {
  InputAssembler in;
  QueuedHeaders headers(3, 64);
  headers.AddAll(in);
  ASSERT_EQ(in.Start(), MMSYSERR_NOERROR);

  JackInputRing ring(64);  // 63 bytes of room
  ASSERT_TRUE(ring.Usable());
  const Bytes a = Event(22, true, true, 1);
  const Bytes head = Event(31, true, false, 2);  // a long message sent in pieces
  const Bytes tail = Event(20, false, true, 2);  // no room for it
  const Bytes c = Event(22, true, true, 3);
  // One process cycle, then the reader, then the next cycle.
  ring.Put(a.data(), a.size());
  ring.Put(head.data(), head.size());
  ring.Put(tail.data(), tail.size());
  ring.EndCycle();
  ring.Drain(in);
  ring.Put(c.data(), c.size());
  ring.EndCycle();
  ring.Drain(in);

  EXPECT_EQ(in.LostBytes(), tail.size());
  // The cut message keeps what came of it, ended at the hole.
  EXPECT_EQ(headers.DoneBlocks(), (std::vector<Bytes>{a, head, c}));
  in.Reset();
}

// Several events a cycle, the ring wrapping inside one of them or between
// them at every place: every byte arrives in order.
TEST(JackInputRing, EventsArriveWholeWhereverTheRingWraps) {
  InputAssembler in;
  QueuedHeaders headers(400, 16);
  headers.AddAll(in);
  ASSERT_EQ(in.Start(), MMSYSERR_NOERROR);
  JackInputRing ring(64);
  Bytes sent;
  for (std::size_t cycle = 0, k = 0; cycle < 100; ++cycle) {
    for (int e = 0; e < 3; ++e, ++k) {
      const Bytes m = Event(3 + k % 11, true, true, static_cast<BYTE>(k & 0x7F));
      ring.Put(m.data(), m.size());
      sent.insert(sent.end(), m.begin(), m.end());
    }
    ring.EndCycle();
    ring.Drain(in);
  }
  Bytes got;
  for (std::size_t i = 0; i < headers.Count(); ++i) {
    const Bytes b = headers.Recorded(i);
    got.insert(got.end(), b.begin(), b.end());
  }
  EXPECT_EQ(got, sent);
  EXPECT_EQ(in.LostBytes(), 0u);
  in.Reset();
}

}  // namespace

#endif
