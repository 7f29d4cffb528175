#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/midi/InputAssembler.h"
#include "tests/platform/midi/support/QueuedHeaders.h"

namespace {

using vmx::midi::InputAssembler;
using Bytes = std::vector<BYTE>;
using Headers = vmx::test::QueuedHeaders;

struct StreamCase {
  const char* name;
  std::vector<Bytes> chunks;
  std::size_t blockSize;
  std::vector<Bytes> blocks;
};

std::vector<StreamCase> StreamCases() {
  return {
      {"message split across chunks", {{0xF0, 0x01, 0x02}, {0x03}, {0xF7}}, 16, {{0xF0, 0x01, 0x02, 0x03, 0xF7}}},
      {"real-time bytes inside a message removed",
       {{0xF0, 0x01, 0xF8, 0x02, 0xFE}, {0xFA, 0x03, 0xF7}},
       16,
       {{0xF0, 0x01, 0x02, 0x03, 0xF7}}},
      {"missing F7 ended by the next F0",
       {{0xF0, 0x01, 0x02, 0xF0, 0x03, 0xF7}},
       16,
       {{0xF0, 0x01, 0x02}, {0xF0, 0x03, 0xF7}}},
      {"missing F7 ended by a channel message, which is dropped",
       {{0xF0, 0x01, 0x90, 0x3C, 0x40, 0xF0, 0x02, 0xF7}},
       16,
       {{0xF0, 0x01}, {0xF0, 0x02, 0xF7}}},
      {"back-to-back messages in one chunk",
       {{0xF0, 0x01, 0xF7, 0xF0, 0x02, 0x03, 0xF7}},
       16,
       {{0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0x03, 0xF7}}},
      {"channel, real-time and stray bytes outside a message dropped",
       {{0x90, 0x3C, 0x40, 0xFE, 0x05, 0xF7, 0xC0, 0x01, 0xF0, 0x7D, 0xF7}},
       16,
       {{0xF0, 0x7D, 0xF7}}},
      {"a full block is handed back and the message goes on in the next",
       {{0xF0, 0x01, 0x02, 0x03, 0x04, 0x05, 0xF7}},
       4,
       {{0xF0, 0x01, 0x02, 0x03}, {0x04, 0x05, 0xF7}}},
      {"a message exactly filling a block takes one block",
       {{0xF0, 0x01, 0x02, 0xF7, 0xF0, 0x03, 0xF7}},
       4,
       {{0xF0, 0x01, 0x02, 0xF7}, {0xF0, 0x03, 0xF7}}},
  };
}

TEST(InputAssembler, ByteStreamsBecomeOneMessageBlocks) {
  for (const auto& c : StreamCases()) {
    SCOPED_TRACE(c.name);
    Headers h(8, c.blockSize);  // outlives the assembler, which hands back what is queued
    InputAssembler in;
    h.AddAll(in);
    ASSERT_EQ(in.Start(), MMSYSERR_NOERROR);
    for (const auto& chunk : c.chunks) in.Receive(chunk);
    EXPECT_EQ(h.DoneBlocks(), c.blocks);
    EXPECT_FALSE(h.Done(c.blocks.size()));
    EXPECT_EQ(in.LostBytes(), 0u);
  }
}

// The blocks TakeWaiting cut from what waits, by their sizes.
std::vector<Bytes> TakenBlocks(const Bytes& bytes, const std::vector<DWORD>& sizes) {
  std::vector<Bytes> blocks;
  std::size_t at = 0;
  for (DWORD n : sizes) {
    blocks.emplace_back(bytes.begin() + at, bytes.begin() + at + n);
    at += n;
  }
  EXPECT_EQ(at, bytes.size());
  return blocks;
}

// What waits for a header, taken at once, is cut as headers filled one by
// one would have been.
TEST(InputAssembler, WaitingBytesTakenAtOnceAreTheBlocksHeadersWouldHaveGot) {
  for (const auto& c : StreamCases()) {
    SCOPED_TRACE(c.name);
    InputAssembler in;
    in.Start();
    for (const auto& chunk : c.chunks) in.Receive(chunk);
    Bytes bytes;
    std::vector<DWORD> sizes;
    const MidiWaiting took = in.TakeWaiting(bytes, sizes, 1 << 20, static_cast<DWORD>(c.blockSize));
    EXPECT_EQ(TakenBlocks(bytes, sizes), c.blocks);
    EXPECT_EQ(took.bytes, bytes.size());
    EXPECT_EQ(took.blocks, sizes.size());
    EXPECT_EQ(in.StagedBytes(), 0u);
  }
}

TEST(InputAssembler, TakingWhatWaitsLeavesAMessageStillArrivingAndStopsPastTheMostAsked) {
  Headers h(4, 16);
  InputAssembler in;
  in.Start();
  in.Receive(Bytes{0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7, 0xF0, 0x03, 0xF7, 0xF0, 0x04});
  Bytes bytes;
  std::vector<DWORD> sizes;
  in.TakeWaiting(bytes, sizes, 4, 16);  // reached within the second block
  EXPECT_EQ(TakenBlocks(bytes, sizes), (std::vector<Bytes>{{0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0xF7}}));
  bytes.clear();
  sizes.clear();
  in.TakeWaiting(bytes, sizes, 1 << 20, 16);
  EXPECT_EQ(TakenBlocks(bytes, sizes), (std::vector<Bytes>{{0xF0, 0x03, 0xF7}}));
  EXPECT_EQ(in.StagedBytes(), 2u);  // F0 04: still arriving, for the next header
  h.Add(in, 0);
  EXPECT_FALSE(h.Done(0));
  in.Receive(Bytes{0x05, 0xF7, 0xF0, 0x06, 0xF7});
  EXPECT_EQ(h.DoneBlocks(), (std::vector<Bytes>{{0xF0, 0x04, 0x05, 0xF7}}));
  // A hole ends the message under way: taken as ended.
  bytes.clear();
  sizes.clear();
  in.Receive(Bytes{0xF0, 0x07});
  in.CountLost(3);
  in.TakeWaiting(bytes, sizes, 1 << 20, 16);
  EXPECT_EQ(TakenBlocks(bytes, sizes), (std::vector<Bytes>{{0xF0, 0x06, 0xF7}, {0xF0, 0x07}}));
  EXPECT_EQ(in.StagedBytes(), 0u);
}

// What a stream leaves, fed in the chunks given: the blocks handed back (more
// headers added after the last chunk when the case asks), the loss and the
// pieces.
struct Outcome {
  std::vector<Bytes> blocks;
  std::uint64_t lost = 0, partials = 0, partialBytes = 0;
  bool operator==(const Outcome&) const = default;
};

struct SplitCase {
  const char* name;
  Bytes stream;
  std::size_t blockSize;
  std::size_t stagingLimit;
  std::size_t headersFirst;  // queued before the bytes come; the rest after
  Bytes after;               // a message that comes last, when staging has room again
  Outcome outcome;
};

Outcome Feed(const SplitCase& c, const std::vector<std::size_t>& cuts) {
  Headers h(16, c.blockSize);
  InputAssembler in(c.stagingLimit);
  for (std::size_t i = 0; i < c.headersFirst; ++i) h.Add(in, i);
  in.Start();
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    in.Receive({c.stream.data() + from, cut - from});
    from = cut;
  }
  in.Receive({c.stream.data() + from, c.stream.size() - from});
  for (std::size_t i = c.headersFirst; i < 16; ++i) h.Add(in, i);
  in.Receive(c.after);
  const MidiPartials p = in.Partials();
  return {h.DoneBlocks(), in.LostBytes(), p.count, p.bytes};
}

// However the bytes are cut into chunks (one, two at every offset, one byte
// each), the blocks are the same: whole messages in one chunk take a quicker
// path than bytes one by one, and must not tell them apart.
TEST(InputAssembler, ChunksCutAnywhereGiveTheSameBlocks) {
  const Bytes longOne{0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xF8, 12, 13, 14, 15, 16, 17, 0xF7};
  const Bytes longOneClean{0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0xF7};
  const SplitCase cases[] = {
      {"whole messages back to back",
       {0xF0, 0x01, 0xF7, 0xF0, 0x02, 0x03, 0xF7, 0xF0, 0x7F, 0xF7}, 16, 1024, 16, {},
       {{{0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0x03, 0xF7}, {0xF0, 0x7F, 0xF7}}}},
      {"a real-time byte inside a long message, past its first eight bytes",
       [&] { Bytes b = longOne; b.insert(b.end(), {0xF0, 0x03, 0xF7}); return b; }(), 32, 1024, 16, {},
       {{longOneClean, {0xF0, 0x03, 0xF7}}}},
      {"a channel message inside a message ends it, its data bytes dropped",
       {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xB0, 0x07, 0x40, 0xF0, 0x03, 0xF7}, 16, 1024, 16, {},
       {{{0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0xF0, 0x03, 0xF7}}}},
      {"an F0 inside a message ends it; stray bytes after the next are a piece",
       {0xF0, 0x01, 0xF7, 0xF0, 0x01, 0xF0, 0x02, 0xF7, 0x05, 0xF7}, 16, 1024, 16, {},
       {{{0xF0, 0x01, 0xF7}, {0xF0, 0x01}, {0xF0, 0x02, 0xF7}}, 0, 1, 2}},
      {"a piece whose F0 never came, then whole messages",
       {0x05, 0x06, 0xF7, 0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7}, 16, 1024, 16, {},
       {{{0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0xF7}}, 0, 1, 3}},
      {"an F7 that overflows a full block comes alone in the next",
       {0xF0, 0x01, 0x02, 0x03, 0xF7}, 4, 1024, 16, {},
       {{{0xF0, 0x01, 0x02, 0x03}, {0xF7}}}},
      {"staging full in the middle of whole messages: the rest of that one and the next lost, a later one whole",
       {0xF0, 0x01, 0xF7, 0xF0, 0x02, 0x03, 0xF7, 0xF0, 0x04, 0xF7, 0xF0, 0x05, 0xF7}, 16, 8, 0, {0xF0, 0x06, 0xF7},
       {{{0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0x03, 0xF7}, {0xF0}, {0xF0, 0x06, 0xF7}}, 5}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Feed(c, {}), c.outcome);
    std::vector<std::size_t> each;
    for (std::size_t at = 1; at < c.stream.size(); ++at) {
      SCOPED_TRACE("cut at " + std::to_string(at));
      EXPECT_EQ(Feed(c, {at}), c.outcome);
      each.push_back(at);
    }
    EXPECT_EQ(Feed(c, each), c.outcome) << "byte by byte";
  }
}

Bytes Message(std::size_t size, BYTE seed) {
  Bytes m(size);
  m.front() = 0xF0;
  for (std::size_t i = 1; i + 1 < size; ++i) m[i] = static_cast<BYTE>((i * 7 + seed) & 0x7F);
  m.back() = 0xF7;
  return m;
}

TEST(InputAssembler, HundredKiBMessageArrivesWholeInFullBlocksWhileThePollerKeepsUp) {
  Headers h(40, 1024);
  InputAssembler in;
  h.AddAll(in);
  in.Start();
  const Bytes msg = Message(100 * 1024, 3);
  Bytes got;
  std::size_t next = 0, blocks = 0;
  // Fed in uneven chunks; each completed block is taken and handed back at once, as PollReceive does.
  for (std::size_t off = 0; off < msg.size();) {
    const std::size_t n = std::min<std::size_t>(msg.size() - off, 333);
    in.Receive({msg.data() + off, n});
    off += n;
    while (h.Done(next)) {
      const Bytes b = h.Recorded(next);
      if (off < msg.size()) {
        EXPECT_EQ(b.size(), 1024u) << "block " << blocks;
      }
      got.insert(got.end(), b.begin(), b.end());
      ++blocks;
      h.Add(in, next);
      next = (next + 1) % 40;
    }
  }
  EXPECT_EQ(got, msg);
  EXPECT_EQ(blocks, 100u);
}

TEST(InputAssembler, WhatArrivesWithNoHeaderQueuedIsStagedAndFillsHeadersAsTheyCome) {
  Headers h(4, 16);
  InputAssembler in;
  in.Start();
  in.Receive(Bytes{0xF0, 0x01, 0xF7, 0x90, 0x40, 0x40, 0xF0, 0x02});  // second message still open
  EXPECT_EQ(in.StagedBytes(), 5u);
  h.Add(in, 0);
  EXPECT_EQ(h.DoneBlocks(), (std::vector<Bytes>{{0xF0, 0x01, 0xF7}}));
  h.Add(in, 1);
  EXPECT_FALSE(h.Done(1));  // partly filled, its message not ended
  in.Receive(Bytes{0x03, 0xF7});
  EXPECT_EQ(h.DoneBlocks(), (std::vector<Bytes>{{0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0x03, 0xF7}}));
  EXPECT_EQ(in.StagedBytes(), 0u);
  EXPECT_EQ(in.LostBytes(), 0u);
}

TEST(InputAssembler, StagingBoundCountsWhatDoesNotFitAndDropsTheRestOfThatMessage) {
  Headers h(4, 16);
  InputAssembler in(8);
  in.Start();
  in.Receive(Message(12, 0));             // 8 kept, 4 lost
  in.Receive(Bytes{0xF0, 0x05, 0xF7});    // staging still full: lost whole
  EXPECT_EQ(in.LostBytes(), 7u);
  h.AddAll(in);
  const Bytes twelve = Message(12, 0);
  EXPECT_EQ(h.DoneBlocks(), (std::vector<Bytes>{Bytes(twelve.begin(), twelve.begin() + 8)}));
  in.Receive(Bytes{0xF0, 0x06, 0xF7});    // room again
  EXPECT_EQ(h.DoneBlocks().back(), (Bytes{0xF0, 0x06, 0xF7}));
  EXPECT_EQ(in.LostBytes(), 7u);
}

// Staging is taken from its front while more arrives behind: the room the
// taken bytes leave is used again, and the bound still counts only what waits.
TEST(InputAssembler, StagingTakenFromTheFrontWhileMoreArrivesKeepsOrderAndItsBound) {
  Headers h(9, 16);
  InputAssembler in(64);
  in.Start();
  std::vector<Bytes> sent;
  for (BYTE i = 0; i < 5; ++i) sent.push_back(Message(10, i));
  for (const Bytes& m : sent) in.Receive(m);
  h.Add(in, 0);
  h.Add(in, 1);  // two taken: 30 wait
  for (BYTE i = 5; i < 8; ++i) {
    sent.push_back(Message(10, i));
    in.Receive(sent.back());
  }
  EXPECT_EQ(in.StagedBytes(), 60u);
  sent.push_back(Message(10, 8));
  in.Receive(sent.back());  // 4 fit, 6 lost
  EXPECT_EQ(in.LostBytes(), 6u);
  for (std::size_t i = 2; i < 9; ++i) h.Add(in, i);
  std::vector<Bytes> expected(sent.begin(), sent.end() - 1);
  expected.push_back(Bytes(sent.back().begin(), sent.back().begin() + 4));
  EXPECT_EQ(h.DoneBlocks(), expected);
  EXPECT_EQ(in.StagedBytes(), 0u);
}

// A hole the system made (a full ring, an overrun) ends the message under way
// where it is: its head is handed back alone, its tail is dropped and counted,
// and the next message is whole.
TEST(InputAssembler, AHoleInTheStreamEndsTheMessageUnderWay) {
  for (const bool known : {true, false}) {
    SCOPED_TRACE(known ? "known number of bytes" : "overrun");
    Headers h(4, 64);
    InputAssembler in;
    h.AddAll(in);
    in.Start();
    const Bytes cut = Message(40, 1), next = Message(10, 2);
    in.Receive(Bytes(cut.begin(), cut.begin() + 12));
    if (known) in.CountLost(9);
    else in.CountOverrun();
    in.Receive(Bytes(cut.begin() + 21, cut.end()));
    in.Receive(next);
    EXPECT_EQ(h.DoneBlocks(), (std::vector<Bytes>{Bytes(cut.begin(), cut.begin() + 12), next}));
    EXPECT_EQ(in.LostBytes(), (known ? 9u : 0u) + (cut.size() - 21));
    EXPECT_EQ(in.Overruns(), known ? 0u : 1u);
  }
}

TEST(InputAssembler, ResetHandsBackEveryHeaderAndStopOnlyThePartlyFilledOne) {
  {
    Headers h(3, 16);
    InputAssembler in;
    h.AddAll(in);
    in.Start();
    in.Receive(Bytes{0xF0, 0x01, 0x02});
    ASSERT_EQ(in.Reset(), MMSYSERR_NOERROR);
    EXPECT_EQ(h.DoneBlocks(), (std::vector<Bytes>{{0xF0, 0x01, 0x02}, {}, {}}));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(h[i].dwFlags.load() & MHDR_INQUEUE);
    in.Receive(Bytes{0xF0, 0x03, 0xF7});  // not running any more: ignored, not lost
    EXPECT_EQ(in.LostBytes(), 0u);
  }
  {
    Headers h(3, 16);
    InputAssembler in;
    h.AddAll(in);
    in.Start();
    in.Receive(Bytes{0xF0, 0x01});
    in.Stop();
    EXPECT_EQ(h.DoneBlocks(), (std::vector<Bytes>{{0xF0, 0x01}}));
    EXPECT_FALSE(h.Done(1));
    in.Start();  // the stopped message is not resumed
    in.Receive(Bytes{0x02, 0xF7, 0xF0, 0x04, 0xF7});
    EXPECT_EQ(h.DoneBlocks(), (std::vector<Bytes>{{0xF0, 0x01}, {0xF0, 0x04, 0xF7}}));
  }
}

// count messages of the sizes size(i), fed by a backend thread in the
// chunks chunk(offset) cuts, while this thread takes every block as it
// completes (each holding `each` bytes, when given): every byte, in order.
template <typename Size, typename Chunk>
void ExpectEveryByteAcrossThreads(std::size_t blockSize, int count, Size size, Chunk chunk, std::size_t each = 0) {
  Headers h(40, blockSize);
  InputAssembler in;
  h.AddAll(in);
  in.Start();
  Bytes sent;
  for (int i = 0; i < count; ++i) {
    const Bytes m = Message(size(i), static_cast<BYTE>(i));
    sent.insert(sent.end(), m.begin(), m.end());
  }
  std::thread backend([&] {
    for (std::size_t off = 0; off < sent.size();) {
      const std::size_t n = std::min(chunk(off), sent.size() - off);
      in.Receive({sent.data() + off, n});
      off += n;
    }
  });
  const Bytes got = h.TakeEveryBlock(in, sent.size(), each);
  backend.join();
  EXPECT_EQ(got, sent);
  EXPECT_EQ(in.LostBytes(), 0u);
}

TEST(InputAssembler, NothingIsLostToASlowPollerOnAnotherThread) {
  ExpectEveryByteAcrossThreads(64, 2000, [](int i) { return std::size_t(3 + i % 150); },
                               [](std::size_t) { return std::size_t{7}; });
}

// The backend's thread and the program's meet in the assembler once a block:
// many short messages in chunks of whole ones, taken as fast as they come.
TEST(InputAssembler, ShortMessagesInWholeChunksArriveInOrderWhileEveryBlockComesBackAtOnce) {
  ExpectEveryByteAcrossThreads(
      1024, 60000, [](int) { return std::size_t{6}; },
      [](std::size_t off) { return 6 * (1 + off % 97); }, 6);
}

// Staged bytes outlive the port: blocks added after it went are filled from
// them, the message cut short last, and only then is a block refused.
TEST(InputAssembler, APortGoneStillHandsOverWhatWasStaged) {
  Headers h(4, 16);
  InputAssembler in;
  h.Add(in, 0);
  in.Start();
  const Bytes a = Message(16, 1), b = Message(8, 2), cut{0xF0, 0x01, 0x02};
  in.Receive(a);  // fills the one header
  in.Receive(b);
  in.Receive(cut);
  in.Disconnect();
  EXPECT_EQ(in.StagedBytes(), b.size() + cut.size());
  h.Add(in, 1);
  h.Add(in, 2);
  EXPECT_EQ(h.DoneBlocks(), (std::vector<Bytes>{a, b, cut}));
  h[3].dwFlags = MHDR_PREPARED | MHDR_INQUEUE;
  EXPECT_EQ(in.AddBuffer(&h[3]), MIDIERR_DISCONNECTED);
  EXPECT_EQ(in.LostBytes(), 0u);
}

TEST(InputAssembler, APortGoneHandsBackTheOldestHeaderSoTheNextHandBackMeetsTheError) {
  struct Case {
    const char* name;
    Bytes before;
    Bytes oldest;
  };
  const Case cases[] = {
      {"in the middle of a message: what came of it", {0xF0, 0x01, 0xF7, 0xF0, 0x02}, {0xF0, 0x02}},
      {"between messages: an empty block", {0xF0, 0x01, 0xF7}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Headers h(3, 16);
    InputAssembler in;
    h.AddAll(in);
    in.Start();
    in.Receive(c.before);
    in.Disconnect();
    in.Disconnect();  // told twice: still one block for it
    EXPECT_EQ(h.DoneBlocks(), (std::vector<Bytes>{{0xF0, 0x01, 0xF7}, c.oldest}));
    EXPECT_EQ(in.QueuedHeaders(), 1u);
    h[1].dwFlags = MHDR_PREPARED | MHDR_INQUEUE;
    EXPECT_EQ(in.AddBuffer(&h[1]), MIDIERR_DISCONNECTED);
    EXPECT_EQ(in.Start(), MIDIERR_DISCONNECTED);
    EXPECT_EQ(in.LostBytes(), 0u);
  }
}

}  // namespace
