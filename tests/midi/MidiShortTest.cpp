#include <functional>

#include "midi/MidiCatalogue.h"
#include "tests/midi/SendReceiveFixture.h"

namespace {

using namespace vmx::test;
namespace builtin = vmx::midi::builtin;

class MidiShort : public MidiFixture {};

TEST_F(MidiShort, PackedValuesHandedToTheDriver) {
  ASSERT_NE(midi.OpenOut(kRecorder), 0);
  struct Case {
    const char* what;
    std::function<BOOL(CMidi&)> send;
    DWORD packed;
  } cases[] = {
      {"note on", [](CMidi& m) { return m.NoteOn(1, 60, 84); }, 0x00543C90},
      {"program change, channel 16", [](CMidi& m) { return m.ProgramChange(16, 127); }, 0x00007FCF},
      {"pitch bend centre", [](CMidi& m) { return m.PitchBend(1, 0, 64); }, 0x004000E0},
      {"note off", [](CMidi& m) { return m.NoteOff(1, 60, 0); }, 0x00003C80},
      {"note on with velocity 0 goes unchanged", [](CMidi& m) { return m.NoteOn(3, 60, 0); }, 0x00003C92},
      {"poly pressure", [](CMidi& m) { return m.PolyPressure(2, 1, 2); }, 0x000201A1},
      {"control change", [](CMidi& m) { return m.ControlChange(10, 7, 100); }, 0x006407B9},
      {"channel pressure", [](CMidi& m) { return m.ChannelPressure(5, 33); }, 0x000021D4},
  };
  for (const auto& c : cases) {
    m_rec->Clear();
    EXPECT_TRUE(c.send(midi)) << c.what;
    EXPECT_TRUE(midi.m_status.IsSuccess()) << c.what;
    EXPECT_EQ(Shorts(), std::vector<DWORD>{c.packed}) << c.what;
    const DWORD kept = DWORD{midi.m_shortMsg[0]} | DWORD{midi.m_shortMsg[1]} << 8 | DWORD{midi.m_shortMsg[2]} << 16 |
                       DWORD{midi.m_shortMsg[3]} << 24;
    EXPECT_EQ(kept, c.packed) << c.what;
  }
}

// What the keyboard and other senders assert: the bytes on the wire, as many as the status byte says.
TEST_F(MidiShort, RecorderDecodesTheBytesOnTheWire) {
  ASSERT_NE(midi.OpenOut(kRecorder), 0);
  EXPECT_TRUE(midi.NoteOn(1, 60, 84));
  EXPECT_TRUE(midi.NoteOff(1, 60, 0));
  EXPECT_TRUE(midi.ProgramChange(16, 127));
  EXPECT_EQ(m_rec->ShortMessages(), (std::vector<std::string>{"90 3C 54", "80 3C 00", "CF 7F"}));
}

// The first failing check decides, in the order port, channel, data 1, data 2.
TEST_F(MidiShort, ChecksInOrderAndNothingSent) {
  struct Case {
    bool open;
    short channel, data1, data2;
    MessageRecord row;
  } cases[] = {
      {false, 0, 128, -1, midi_msg::kShortNotOpen}, {false, 1, 60, 64, midi_msg::kShortNotOpen},
      {true, 0, 60, 64, midi_msg::kBadChannel},     {true, 17, 128, 128, midi_msg::kBadChannel},
      {true, 1, 128, -1, midi_msg::kBadData1},      {true, 16, -1, 0, midi_msg::kBadData1},
      {true, 1, 127, 128, midi_msg::kBadData2},     {true, 1, 0, -1, midi_msg::kBadData2},
  };
  for (const auto& c : cases) {
    if (c.open) {
      ASSERT_NE(midi.OpenOut(kRecorder), 0);
    } else {
      midi.CloseOut();
    }
    EXPECT_FALSE(midi.SendShortMessage(0x90, c.channel, c.data1, c.data2));
    EXPECT_TRUE(SameRow(midi.m_status.record, c.row))
        << c.channel << "/" << c.data1 << "/" << c.data2 << ": id " << midi.m_status.record.id;
    EXPECT_EQ(midi.m_status.text, c.row.textJp);
  }
  EXPECT_TRUE(Shorts().empty());
}

TEST_F(MidiShort, RefusedMessageGivesTheDriversTextAndKeepsThePortOpen) {
  builtin::ScopedFaults faults(builtin::Device::Loopback, With([](auto& f) { f.shortMsg = {0, MIDIERR_NOTREADY}; }));
  ASSERT_NE(midi.OpenOut(kLoopback), 0);
  EXPECT_FALSE(midi.NoteOn(1, 60, 100));
  EXPECT_TRUE(SameRow(midi.m_status.record, midi_msg::kMciError));
  EXPECT_EQ(midi.m_status.text, DriverText(MIDIERR_NOTREADY));
  EXPECT_NE(midi.GetOutHandle(), 0);
}

}  // namespace
