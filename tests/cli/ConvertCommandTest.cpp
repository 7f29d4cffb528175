// velmorax convert run as a user runs it: round trips byte for byte, the
// MIDI file's times, --only and --each, and a failure that leaves nothing.
#include <gtest/gtest.h>

#include "dump/Smf.h"
#include "tests/cli/support/Program.h"
#include "tests/support/Dumps.h"

namespace vmx::test {
namespace {

namespace d = dumps;

class ConvertCommand : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    box.SetEnv("VELMORAX_MIDI_RATE", std::nullopt);  // the pace comes from the options or the cable
  }
  Outcome Ok(const std::vector<std::string>& args) {
    Outcome o = box.Run(args);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "");
    return o;
  }
  std::vector<dump::TimedMessage> ReadMidi(const std::string& name) {
    std::vector<dump::TimedMessage> out;
    dump::SmfError error;
    EXPECT_TRUE(dump::ReadSmf(box.Read(name), out, error)) << name << " at " << error.offset;
    return out;
  }
  // The sandbox's files, its configuration folder aside.
  std::vector<std::string> Files() const {
    std::vector<std::string> files = box.Files();
    std::erase(files, "config");
    return files;
  }
};

const d::Bytes kReset = d::Roland(0x10, {0x42}, 0x12, {0x40, 0x00, 0x7F, 0x00});
const d::Bytes kBank = d::Dx7Bank({"BRASS   1"});
const d::Bytes kShort = {0xF0, 0x7D, 0x01, 0xF7};
const d::Bytes kTuning = d::TuningDump(0x7F, 2, "Kirnberger");
// Four messages, bytes between two of them and a message cut short at the end.
const d::Bytes kMixed = d::Concat({kReset, kBank, {0x00, 0x01}, kShort, kTuning, {0xF0, 0x43}});

TEST_F(ConvertCommand, RoundTripsThroughAMidiFileAndHexTextByteForByte) {
  box.Write("in.syx", kMixed);
  Ok({"convert", "in.syx", "a.mid"});
  Ok({"convert", "a.mid", "back.syx"});
  EXPECT_EQ(box.Read("back.syx"), kMixed);
  Ok({"convert", "in.syx", "a.txt"});
  Ok({"convert", "a.txt", "back.blk", "--force"});
  EXPECT_EQ(box.Read("back.blk"), kMixed);
  // Hex text to a MIDI file and back, the kind of OUT given by --to.
  Ok({"convert", "a.txt", "b", "--to", "mid"});
  Ok({"convert", "b", "back.dmp"});
  EXPECT_EQ(box.Read("back.dmp"), kMixed);
  // Standard input and output.
  const Outcome o = box.StartShell("\"$0\" convert - - --to hex < in.syx").Wait();
  EXPECT_EQ(o.exitCode, 0) << o.err;
  const d::Bytes text = box.Read("a.txt");
  EXPECT_EQ(o.out, std::string(text.begin(), text.end()));
}

TEST_F(ConvertCommand, AMidiFileIsTimedByThePaceAndTheIntervalAndKeepsItsOwnTimes) {
  box.Write("in.syx", d::Concat({kReset, kShort, kReset}));
  Ok({"convert", "in.syx", "paced.mid", "--rate", "1000", "--interval", "50"});
  // 1000 bytes a second is 1 ms a byte; 50 ms after each message.
  const std::vector<dump::TimedMessage> want = {{0, kReset}, {61000, kShort}, {115000, kReset}};
  EXPECT_EQ(ReadMidi("paced.mid"), want);
  // The cable's pace by default, no pause: 11 bytes at 3125 a second is 3520 µs.
  Ok({"convert", "in.syx", "cable.mid"});
  EXPECT_EQ(ReadMidi("cable.mid")[1].micros, 3600u);  // to the next 100 µs tick
  // A MIDI file read keeps its times, with --only too.
  Ok({"convert", "paced.mid", "copy.mid", "--rate", "0"});
  EXPECT_EQ(ReadMidi("copy.mid"), want);
  Ok({"convert", "paced.mid", "two.mid", "--only", "2-"});
  EXPECT_EQ(ReadMidi("two.mid"), (std::vector<dump::TimedMessage>{want[1], want[2]}));
}

TEST_F(ConvertCommand, OnlyAndEachPickMessagesByTheirNumbersInInfo) {
  box.Write("in.syx", kMixed);
  Ok({"convert", "in.syx", "some.syx", "--only", "4,2"});
  EXPECT_EQ(box.Read("some.syx"), d::Concat({kBank, kTuning}));  // file order, nothing between
  Ok({"convert", "in.syx", "bank.txt", "--only", "2"});
  EXPECT_EQ(box.Read("bank.txt").size(), kBank.size() * 3);  // one line: "F0 43 ... F7\n"

  Ok({"convert", "in.syx", "one.syx", "--each"});
  Ok({"convert", "in.syx", "pick.mid", "--each", "--only", "1,3"});
  const std::vector<std::string> files = {"bank.txt",  "in.syx",     "one-001.syx", "one-002.syx", "one-003.syx",
                                          "one-004.syx", "pick-001.mid", "pick-003.mid", "some.syx"};
  EXPECT_EQ(Files(), files);
  EXPECT_EQ(box.Read("one-003.syx"), kShort);
  EXPECT_EQ(ReadMidi("pick-003.mid"), (std::vector<dump::TimedMessage>{{0, kShort}}));

  // One name taken: nothing is written, unless --force.
  box.Write("two-003.syx", d::Bytes{0x00});
  Outcome o = box.Run({"convert", "in.syx", "two.syx", "--each"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, "velmorax: File exists; use --force to replace it: two-003.syx\n");
  EXPECT_EQ(Files().size(), files.size() + 1);
  Ok({"convert", "in.syx", "two.syx", "--each", "--force"});
  EXPECT_EQ(box.Read("two-003.syx"), kShort);
}

TEST_F(ConvertCommand, RefusalsNameTheirCause) {
  d::Bytes badMidi = dump::WriteSmf({{0, kShort}});
  badMidi[9] = 3;  // format 3
  box.Write("in.syx", kMixed);
  box.Write("bad.mid", badMidi);
  box.Write("bad.txt", std::string("F0 43\n10 4G F7\n"));
  box.Write("photo.jpg", d::Bytes{0xFF, 0xD8, 0xFF});
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* err;
  } cases[] = {
      {{"convert", "bad.mid", "x.syx"}, 1, "velmorax: bad.mid: MIDI file: at offset 0x00000008, expected format 0, 1 or 2\n"},
      {{"convert", "bad.txt", "x.syx"}, 1, "velmorax: bad.txt: hex text: line 2, column 5: expected the byte's two hex digits\n"},
      {{"convert", "photo.jpg", "x.syx"}, 1,
       "velmorax: photo.jpg: Specified file is not starting with F0 which describes Start Of Exclusive.\n"},
      {{"convert", "in.syx", "x.syx", "--only", "3,5"}, 1, "velmorax: in.syx: There is no message 5 (messages in the file: 4).\n"},
      {{"convert", "in.syx", "x.syx", "--only", "3,x"}, 2,
       "velmorax: message selection \"3,x\", column 3: only numbers, '-' and ',' are allowed\n"
       "Try 'velmorax convert --help' for more information.\n"},
      {{"convert", "in.syx", "x.bin"}, 2, "velmorax: cannot tell the kind of OUT from its name; give --to raw, mid or hex: x.bin\n"},
      {{"convert", "in.syx", "x.syx", "--to", "wav"}, 2,
       "velmorax: invalid value for --to: wav\nTry 'velmorax convert --help' for more information.\n"},
      {{"convert", "in.syx"}, 2, "velmorax: give the files IN and OUT\nTry 'velmorax convert --help' for more information.\n"},
      {{"convert", "in.syx", "-", "--each", "--to", "raw"}, 2, "velmorax: --each cannot write to standard output (-)\n"},
      {{"convert", "in.syx", "in.syx", "--force"}, 1, "velmorax: OUT is the input file itself; it is not overwritten: in.syx\n"},
      {{"convert", "in.syx", "./in.syx", "--force"}, 1, "velmorax: OUT is the input file itself; it is not overwritten: ./in.syx\n"},
  };
  for (const Case& c : cases) {
    const Outcome o = box.Run(c.args);
    EXPECT_EQ(o.exitCode, c.code) << c.args[1] << " " << c.args[2];
    EXPECT_EQ(o.err, c.err);
  }
  EXPECT_EQ(box.Read("in.syx"), kMixed);
  EXPECT_EQ(Files(), (std::vector<std::string>{"bad.mid", "bad.txt", "in.syx", "photo.jpg"}));
}

TEST_F(ConvertCommand, AWriteThatFailsLeavesNoOutAndNoTemporary) {
  box.Write("bank.syx", kBank);
  box.Write("old.syx", kShort);
  // 4 KiB at most: the 4104 bytes of the bank do not fit.
  const Outcome o = box.StartShell("ulimit -f 4; exec \"$0\" convert bank.syx old.syx --force").Wait();
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("old.syx: "), std::string::npos) << o.err;
  EXPECT_EQ(Files(), (std::vector<std::string>{"bank.syx", "old.syx"}));
  EXPECT_EQ(box.Read("old.syx"), kShort);
}

}  // namespace
}  // namespace vmx::test
