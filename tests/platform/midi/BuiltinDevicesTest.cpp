#include <gtest/gtest.h>

#include <chrono>

#include "tests/platform/midi/support/MidiPorts.h"
#include "platform/midi/BuiltinFaults.h"
#include "platform/midi/VirtualSynth.h"

namespace {

using namespace vmx::test;
using namespace std::chrono_literals;
namespace builtin = vmx::midi::builtin;

class Builtin : public MidiTest {
 protected:
  void Open(const char* name) {
    ASSERT_EQ(midiInOpen(&in, FindIn(name), 0, 0, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutOpen(&out, FindOut(name), 0, 0, 0), MMSYSERR_NOERROR);
  }
  void TearDown() override {
    if (out) midiOutClose(out);
    if (in) midiInClose(in);
    MidiTest::TearDown();
  }
  HMIDIOUT out = 0;
  HMIDIIN in = 0;
};

TEST_F(Builtin, LoopbackDeliversWhatIsSentSplitIntoBlocksAtTheCablePace) {
  Open("Velmorax Loopback");
  InputBlocks blocks(in, 40, 1024);
  ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
  const Bytes big = SysEx(2500, 1), small = SysEx(6, 2);
  Bytes both = big;
  both.insert(both.end(), small.begin(), small.end());
  both.push_back(0xFE);  // active sensing between messages: dropped
  both.insert(both.end(), small.begin(), small.end());
  EXPECT_EQ(SendBlock(out, both), MHDR_DONE);
  EXPECT_EQ(midiOutShortMsg(out, 0x00403C90), MMSYSERR_NOERROR);  // a note: never reaches the blocks

  EXPECT_EQ(blocks.Next(), Bytes(big.begin(), big.begin() + 1024));
  EXPECT_EQ(blocks.Next(), Bytes(big.begin() + 1024, big.begin() + 2048));
  EXPECT_EQ(blocks.Next(), Bytes(big.begin() + 2048, big.end()));  // 452 bytes, the message's end
  EXPECT_EQ(blocks.Next(), small);
  EXPECT_EQ(blocks.Next(), small);
  // 3125 bytes a second on the injected clock: 2513 bytes take 804.16 ms.
  EXPECT_GE(clock.Now(), 804160us);
  EXPECT_LT(clock.Now(), 1000ms);
  EXPECT_EQ(midiInGetLostBytes(in), 0u);
}

TEST_F(Builtin, LoopbackKeepsWhatArrivesWhileNoBlockIsQueued) {
  Open("Velmorax Loopback");
  ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
  const Bytes m = SysEx(3000, 3);
  EXPECT_EQ(SendBlock(out, m), MHDR_DONE);
  InputBlocks blocks(in, 2, 1024);  // queued only after it all arrived
  Bytes got;
  for (int i = 0; i < 3; ++i) {
    const Bytes b = blocks.Next();
    got.insert(got.end(), b.begin(), b.end());
  }
  EXPECT_EQ(got, m);
  EXPECT_EQ(midiInGetLostBytes(in), 0u);
}

TEST_F(Builtin, VirtualSynthAnswersIdentityAndDumpRequestsThroughItsInput) {
  Open("Velmorax Virtual Synth");
  InputBlocks blocks(in, 40, 1024);
  ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);

  for (BYTE device : {0x7F, 0x00}) {
    EXPECT_EQ(SendBlock(out, {0xF0, 0x7E, device, 0x06, 0x01, 0xF7}), MHDR_DONE);
    EXPECT_EQ(blocks.Next(), (Bytes{0xF0, 0x7E, 0x00, 0x06, 0x02, 0x7D, 0x56, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0xF7}));
  }

  EXPECT_EQ(SendBlock(out, {0xF0, 0x7D, 0x56, 0x7F, 0x10, 0x05, 0xF7}), MHDR_DONE);
  const Bytes dump = blocks.Next();
  ASSERT_EQ(dump.size(), 136u);
  EXPECT_EQ(Bytes(dump.begin(), dump.begin() + 6), (Bytes{0xF0, 0x7D, 0x56, 0x00, 0x20, 0x05}));
  EXPECT_EQ(std::string(dump.begin() + 6, dump.begin() + 16), "Voice 06  ");
  unsigned sum = 0;
  for (std::size_t i = 6; i < 134; ++i) {
    EXPECT_LE(dump[i], 0x7F);
    sum += dump[i];
  }
  EXPECT_EQ((sum + dump[134]) & 0x7F, 0u);  // checksum
  EXPECT_EQ(dump[135], 0xF7);

  EXPECT_EQ(SendBlock(out, {0xF0, 0x7D, 0x56, 0x00, 0x11, 0xF7}), MHDR_DONE);
  Bytes bank;
  for (int v = 0; v < 64; ++v) {
    const Bytes d = blocks.Next();
    ASSERT_EQ(d.size(), 136u);
    EXPECT_EQ(d[5], v);
    bank.insert(bank.end(), d.begin(), d.end());
  }
  EXPECT_EQ(bank.size(), 8704u);
  EXPECT_EQ(Bytes(bank.begin() + 5 * 136, bank.begin() + 6 * 136), dump);

  // Out-of-range, foreign and wrong-device requests get no answer: the next block answers the identity request.
  for (const Bytes& ignored : {Bytes{0xF0, 0x7D, 0x56, 0x00, 0x10, 0x40, 0xF7}, Bytes{0xF0, 0x7D, 0x57, 0x00, 0x10, 0x01, 0xF7},
                               Bytes{0xF0, 0x7D, 0x56, 0x05, 0x11, 0xF7}})
    EXPECT_EQ(SendBlock(out, ignored), MHDR_DONE);
  SendBlock(out, {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7});
  EXPECT_EQ(blocks.Next().size(), 14u);
}

TEST_F(Builtin, VirtualSynthStoresADumpSentBackAndIgnoresOneWithABadChecksum) {
  Open("Velmorax Virtual Synth");
  InputBlocks blocks(in, 4, 1024);
  ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
  const Bytes request = {0xF0, 0x7D, 0x56, 0x00, 0x10, 0x07, 0xF7};
  SendBlock(out, request);
  Bytes edited = blocks.Next();
  ASSERT_EQ(edited.size(), 136u);
  const Bytes factory = edited;
  edited[6] = 'X';
  edited[134] = static_cast<BYTE>((edited[134] - ('X' - factory[6])) & 0x7F);

  Bytes broken = edited;
  broken[7] = 'Y';  // checksum no longer matches
  SendBlock(out, broken);
  SendBlock(out, request);
  EXPECT_EQ(blocks.Next(), factory);

  SendBlock(out, edited);
  SendBlock(out, request);
  EXPECT_EQ(blocks.Next(), edited);
}

TEST_F(Builtin, HeldDeviceAndFailingCapabilitiesAreRefused) {
  builtin::Faults f;
  f.refuseOpenOut = f.refuseOpenIn = f.failCapsOut = true;
  builtin::ScopedFaults faults(builtin::Device::Loopback, f);
  HMIDIOUT o = 9;
  EXPECT_EQ(midiOutOpen(&o, 0, 0, 0, 0), MMSYSERR_ALLOCATED);
  EXPECT_EQ(o, 0);
  HMIDIIN i = 9;
  EXPECT_EQ(midiInOpen(&i, 0, 0, 0, 0), MMSYSERR_ALLOCATED);
  MIDIOUTCAPS caps;
  EXPECT_NE(midiOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  MIDIINCAPS incaps;
  EXPECT_EQ(midiInGetDevCaps(0, &incaps, sizeof incaps), MMSYSERR_NOERROR);
  EXPECT_EQ(midiOutOpen(&o, 1, 0, 0, 0), MMSYSERR_NOERROR);  // the other device is free
  midiOutClose(o);
}

TEST_F(Builtin, RefusedCallsReturnTheirResultOnceTheirAllowanceIsUsed) {
  builtin::Faults f;
  f.outPrepare = {.after = 0, .result = MMSYSERR_NOMEM};
  f.addBuffer = {.after = 2, .result = MIDIERR_NOTREADY};
  f.start = {.after = 0, .result = MMSYSERR_ERROR};
  builtin::ScopedFaults faults(builtin::Device::Loopback, f);
  Open("Velmorax Loopback");
  char data[8];
  MIDIHDR o;
  o.lpData = data;
  o.dwBufferLength = sizeof data;
  EXPECT_EQ(midiOutPrepareHeader(out, &o, sizeof o), MMSYSERR_NOMEM);
  EXPECT_EQ(o.dwFlags.load(), 0u);
  MIDIHDR h[3];
  for (MIDIHDR& x : h) {
    x.lpData = data;
    x.dwBufferLength = sizeof data;
    ASSERT_EQ(midiInPrepareHeader(in, &x, sizeof x), MMSYSERR_NOERROR);
  }
  EXPECT_EQ(midiInAddBuffer(in, &h[0], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(midiInAddBuffer(in, &h[1], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(midiInAddBuffer(in, &h[2], sizeof(MIDIHDR)), MIDIERR_NOTREADY);
  EXPECT_EQ(h[2].dwFlags.load(), MHDR_PREPARED);  // not queued
  EXPECT_EQ(midiInStart(in), MMSYSERR_ERROR);
  midiInReset(in);
}

TEST_F(Builtin, ProbeFaultCompletesTheFirstBlockAtStartWithAStaleMessage) {
  builtin::Faults f;
  f.completeProbes = 1;
  builtin::ScopedFaults faults(builtin::Device::Loopback, f);
  Open("Velmorax Loopback");
  {
    InputBlocks probe(in, 1, 64);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    ASSERT_TRUE(probe.NextDone());  // at once, before anything was sent
    EXPECT_EQ(probe.Next(), Bytes(std::begin(builtin::kStaleMessage), std::end(builtin::kStaleMessage)));
    midiInStop(in);
  }
  InputBlocks second(in, 1, 64);
  ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
  EXPECT_FALSE(second.NextDone());  // only once
}

TEST_F(Builtin, DeviceVanishingMidTransferFailsTheBlockAndEveryLaterCall) {
  builtin::Faults f;
  f.vanishAfterBytes = 100;
  builtin::ScopedFaults faults(builtin::Device::Loopback, f);
  Open("Velmorax Loopback");
  InputBlocks blocks(in, 2, 1024);
  ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
  const Bytes dump = SysEx(300, 4);
  EXPECT_EQ(SendBlock(out, dump), MHDR_DONE | MHDR_FAILED);
  EXPECT_EQ(midiOutShortMsg(out, 0x00403C90), MIDIERR_DISCONNECTED);
  char data[8] = {};
  MIDIHDR h;
  h.lpData = data;
  h.dwBufferLength = sizeof data;
  EXPECT_EQ(midiOutPrepareHeader(out, &h, sizeof h), MIDIERR_DISCONNECTED);
  // What got through before it went (three 32-byte pieces) is handed back; handing the block back fails.
  EXPECT_EQ(blocks.Next(false), Bytes(dump.begin(), dump.begin() + 96));
  EXPECT_EQ(midiInAddBuffer(in, &blocks.Header(0), sizeof(MIDIHDR)), MIDIERR_DISCONNECTED);
  HMIDIOUT other = 0;
  midiOutClose(out);
  out = 0;
  EXPECT_EQ(midiOutOpen(&other, FindOut("Velmorax Loopback"), 0, 0, 0), MMSYSERR_NODRIVER);
}

}  // namespace
