// How the JACK driver cuts the queued byte stream into events: whole messages
// while they fit, pieces beyond, short messages and real-time bytes alone,
// nothing held for good and nothing lost, wherever the ring wraps.
#if defined(VMX_SYSTEM_MIDI)

#include <gtest/gtest.h>

#include "platform/midi/jack/JackFramer.h"

namespace {

using vmx::midi::JackFramer;
using vmx::midi::RingView;
using Bytes = std::vector<std::uint8_t>;
using Events = std::vector<Bytes>;

// Runs the framer over bytes as a ring would hold them (split at `wrap`),
// consuming events until it holds back or the bytes are gone.
Events Frame(JackFramer& f, Bytes& pending, bool idle, std::size_t wrap) {
  Events out;
  for (;;) {
    const std::size_t cut = std::min(wrap, pending.size());
    const RingView view{pending.data(), cut, pending.data() + cut, pending.size() - cut};
    const JackFramer::Event e = f.Next(view, idle);
    // The driver's shortcut for a whole message gives what Next gives, or leaves it to Next.
    if (const std::size_t whole = f.WholeAt(view.first, view.firstSize)) {
      EXPECT_EQ(whole, e.size);
      EXPECT_FALSE(e.continues);
    }
    if (e.size == 0) break;
    Bytes event(e.size);
    view.CopyTo(event.data(), e.size);
    out.push_back(event);
    f.Sent(e);
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(e.size));
  }
  return out;
}

struct Case {
  const char* what;
  Bytes stream;
  bool idle;
  Events events;
  Bytes held;  // what stays in the ring
};

// whole = 8, piece = 4: small, so that every rule shows in a few bytes.
const Case kCases[] = {
    {"a whole message", {0xF0, 1, 2, 0xF7}, false, {{0xF0, 1, 2, 0xF7}}, {}},
    {"back-to-back messages", {0xF0, 1, 0xF7, 0xF0, 2, 0xF7}, false, {{0xF0, 1, 0xF7}, {0xF0, 2, 0xF7}}, {}},
    {"an unfinished message waits", {0xF0, 1, 2}, false, {}, {0xF0, 1, 2}},
    {"an unfinished message goes when the stream is idle", {0xF0, 1, 2}, true, {{0xF0, 1, 2}}, {}},
    {"a message longer than whole goes in pieces",
     {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xF7},
     false,
     {{0xF0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 0xF7}},
     {}},
    {"a long message partly there: pieces as they fill",
     {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
     false,
     {{0xF0, 1, 2, 3}, {4, 5, 6, 7}},
     {8, 9}},
    {"short messages one an event", {0x90, 0x40, 0x7F, 0xC0, 5, 0xE0, 0, 0x40}, false,
     {{0x90, 0x40, 0x7F}, {0xC0, 5}, {0xE0, 0, 0x40}}, {}},
    {"an unfinished short message waits", {0x90, 0x40}, false, {}, {0x90, 0x40}},
    {"real time around a message goes alone", {0xF8, 0xF0, 1, 0xF7, 0xFE}, false,
     {{0xF8}, {0xF0, 1, 0xF7}, {0xFE}}, {}},
    {"real time inside a message stays in it", {0xF0, 1, 0xF8, 2, 0xF7}, false, {{0xF0, 1, 0xF8, 2, 0xF7}}, {}},
    {"bytes after a message go as they are once idle", {0xF0, 1, 0xF7, 0, 0}, true, {{0xF0, 1, 0xF7}, {0, 0}}, {}},
    {"a status byte ends a message unterminated", {0xF0, 1, 2, 0x90, 0x40, 0x7F}, false,
     {{0xF0, 1, 2}, {0x90, 0x40, 0x7F}}, {}},
    {"an F0 ends the message before it", {0xF0, 1, 0xF0, 2, 0xF7}, false, {{0xF0, 1}, {0xF0, 2, 0xF7}}, {}},
    {"an F7 with no start goes alone", {0xF7, 0xF0, 1, 0xF7}, false, {{0xF7}, {0xF0, 1, 0xF7}}, {}},
};

TEST(JackFramer, CutsTheStreamIntoEventsWhereverTheRingWraps) {
  for (const Case& c : kCases) {
    for (std::size_t wrap = 0; wrap <= c.stream.size(); ++wrap) {
      SCOPED_TRACE(std::string(c.what) + ", ring wraps after " + std::to_string(wrap));
      JackFramer f(8, 4);
      Bytes pending = c.stream;
      EXPECT_EQ(Frame(f, pending, c.idle, wrap), c.events);
      EXPECT_EQ(pending, c.held);
    }
  }
}

// The end of a message, or the status byte that cuts it, is found at every
// place of a longer one, wherever the ring wraps.
TEST(JackFramer, FindsTheEndOfALongMessageAtEveryPlace) {
  for (std::size_t at = 1; at < 40; ++at) {
    Bytes whole(at, 0x11);
    whole[0] = 0xF0;
    Bytes cut = whole;
    whole.push_back(0xF7);
    cut.insert(cut.end(), {0x90, 0x40, 0x7F});
    for (std::size_t wrap = 0; wrap <= cut.size(); ++wrap) {
      SCOPED_TRACE("end at " + std::to_string(at) + ", ring wraps after " + std::to_string(wrap));
      JackFramer f(64, 16);
      Bytes pending = whole;
      EXPECT_EQ(Frame(f, pending, false, wrap), Events{whole});
      pending = cut;
      EXPECT_EQ(Frame(f, pending, false, wrap), (Events{Bytes(cut.begin(), cut.end() - 3), {0x90, 0x40, 0x7F}}));
    }
  }
}

TEST(JackFramer, AHeldMessageGoesOnInPiecesOnceTheStreamWasIdle) {
  JackFramer f(8, 4);
  Bytes pending = {0xF0, 1, 2};
  EXPECT_EQ(Frame(f, pending, true, 99), (Events{{0xF0, 1, 2}}));
  // The rest of that message comes later: it continues the message, it does not start one.
  pending = {3, 4, 5, 6, 7, 0xF7, 0xF0, 9, 0xF7};
  EXPECT_EQ(Frame(f, pending, false, 99), (Events{{3, 4, 5, 6}, {7, 0xF7}, {0xF0, 9, 0xF7}}));
}

TEST(JackFramer, AHundredKibibyteMessageArrivesWholeInPiecesOfThePieceSize) {
  JackFramer f(4096, 256);
  Bytes message(100 * 1024);
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i & 0x7F);
  message.front() = 0xF0;
  message.back() = 0xF7;
  Bytes pending = message;
  const Events events = Frame(f, pending, false, 65536);
  Bytes joined;
  for (const Bytes& e : events) {
    EXPECT_LE(e.size(), 256u);
    joined.insert(joined.end(), e.begin(), e.end());
  }
  EXPECT_TRUE(pending.empty());
  EXPECT_TRUE(joined == message);
  EXPECT_EQ(events.size(), 400u);
}

}  // namespace

#endif  // VMX_SYSTEM_MIDI
