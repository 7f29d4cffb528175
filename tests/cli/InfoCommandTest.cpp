// velmorax info run as a user runs it, and the checks send makes with the
// same reader before the first byte goes out.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/support/Program.h"
#include "tests/support/Dumps.h"

namespace vmx::test {
namespace {

namespace d = dumps;

class InfoCommand : public ProgramTest {};

const d::Bytes kGsReset = d::Roland(0x10, {0x42}, 0x12, {0x40, 0x00, 0x7F, 0x00});

TEST_F(InfoCommand, ASoundDumpOneLinePerMessageThenTheSummaryAndItsNames) {
  box.Write("mixed.syx", d::Concat({kGsReset, d::Dx7Bank({"BRASS   1", "E.PIANO 1"}), d::TuningDump(0x7F, 2, "Kirnberger")}));
  Outcome o = box.Run({"info", "--names", "mixed.syx"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.err, "");
  const std::string blank(10, ' ');
  std::string want =
      "#1  0x00000000  11 bytes  Roland (41)  DT1 data set (model 42), device 10  checksum valid (Roland address-and-data sum)\n"
      "#2  0x0000000B  4104 bytes  Yamaha (43)  DX7 32-voice bank, device 00  checksum valid (Yamaha bulk two's-complement sum)\n"
      "     1  \"BRASS   1 \"\n"
      "     2  \"E.PIANO 1 \"\n";
  for (int v = 3; v <= 32; ++v) want += (v < 10 ? "     " : "    ") + std::to_string(v) + "  \"" + blank + "\"\n";
  want +=
      "#3  0x00001013  408 bytes  universal non-real-time (7E)  MIDI Tuning bulk dump, device 7F  checksum valid (MIDI Tuning Standard XOR)\n"
      "     1  \"Kirnberger      \"\n"
      "3 messages, 3 checksums valid, 0 faults\n";
  EXPECT_EQ(o.out, want);

  // Japanese under a Japanese locale; without --names no names.
  box.SetEnv("LANG", "ja_JP.UTF-8");
  o = box.Run({"info", "mixed.syx"});
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_NE(o.out.find("#2  0x0000000B  4104 バイト  Yamaha (43)  DX7 32音色バンク、デバイス 00  チェックサム正常（"), std::string::npos) << o.out;
  EXPECT_TRUE(o.out.ends_with("\nメッセージ 3 個、チェックサム正常 3 個、フレーミングエラー 0 個\n")) << o.out;
}

TEST_F(InfoCommand, ExitOneForAChecksumErrorOrAFramingFault) {
  const d::Bytes bank = d::Dx7Bank({});
  struct Case {
    const char* name;
    d::Bytes bytes;
    const char* line;  // a line the output holds
    const char* summary;
  } cases[] = {
      {"a wrong checksum", d::Flipped(bank, 1000), "checksum error: ", "1 message, 0 checksums valid, 1 checksum error, 0 faults"},
      {"cut short", d::Bytes(bank.begin(), bank.end() - 1), "fault  0x00000000  4103 bytes  a message without its F7 (cut at 0x00001007)",
       "0 messages, 0 checksums valid, 1 fault"},
      {"text before the dump", d::Concat({{'h', 'i'}, kGsReset}), "fault  0x00000000  2 bytes  bytes outside any message",
       "1 message, 1 checksum valid, 1 fault"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box.Write("x.syx", c.bytes);
    const Outcome o = box.Run({"info", "x.syx"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.out.find(c.line), std::string::npos) << o.out;
    EXPECT_TRUE(o.out.ends_with(std::string(c.summary) + "\n")) << o.out;
  }
}

TEST_F(InfoCommand, FilesAsSendReadsThemAndJsonForScripts) {
  box.Write("gs.syx", kGsReset);
  box.Write("empty.syx", d::Bytes{});
  Outcome o = box.StartShell("cat gs.syx | \"$0\" info --json - missing.syx empty.syx").Wait();
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.out,
            "{\"file\":\"-\",\"size\":11,\"items\":[{\"kind\":\"message\",\"index\":1,\"offset\":0,\"length\":11,"
            "\"maker\":{\"id\":\"41\",\"name\":\"Roland\"},\"device\":16,\"what\":\"DT1 data set (model 42)\","
            "\"checksum\":{\"rule\":\"roland-sum\",\"valid\":true,\"found\":65,\"expected\":65}}],"
            "\"summary\":{\"messages\":1,\"checksums_valid\":1,\"checksum_errors\":0,\"faults\":0}}\n");
  EXPECT_EQ(o.err, "velmorax: missing.syx: File not Found.\nvelmorax: empty.syx: Specifed file is empty.\n");
}

TEST_F(InfoCommand, AMidiFileAndHexTextAreLookedIntoAsTheyAreSent) {
  // Bytes before, between and after the messages, which a MIDI file keeps as escapes.
  box.Write("mixed.syx", d::Concat({kGsReset, {0x01}, d::Dx7Bank({"BRASS   1"}), d::TuningDump(0x7F, 2, "Kirnberger"), {0xF0}}));
  for (const char* name : {"mixed.mid", "mixed.txt"}) ASSERT_EQ(box.Run({"convert", "mixed.syx", name}).exitCode, 0);
  const Outcome raw = box.Run({"info", "--names", "mixed.syx"});
  Outcome o = box.Run({"info", "--names", "mixed.mid"});
  EXPECT_EQ(o.exitCode, raw.exitCode);
  EXPECT_EQ(o.out, "a MIDI file: its messages as they are sent, in time order, back to back; offsets count those bytes\n" + raw.out);
  o = box.Run({"info", "--names", "mixed.txt"});
  EXPECT_EQ(o.out, "hex text: offsets count the bytes it holds\n" + raw.out);
  o = box.Run({"info", "--json", "mixed.mid"});
  EXPECT_TRUE(o.out.starts_with("{\"file\":\"mixed.mid\",\"form\":\"midi\",\"size\":")) << o.out;
  // A malformed one is refused as send refuses it, and the next file is looked into.
  box.Write("bad.mid", d::Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 3, 0, 1, 0, 96});
  o = box.Run({"info", "bad.mid", "mixed.syx"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, "velmorax: bad.mid: MIDI file: at offset 0x00000008, expected format 0, 1 or 2\n");
  EXPECT_NE(o.out.find("mixed.syx:\n#1  "), std::string::npos) << o.out;
}

TEST_F(InfoCommand, SendWarnsBeforeTheFirstByteAndCheckRefusesBeforeThePort) {
  const d::Bytes bad = d::Flipped(d::Dx7Voice("TUB BELLS"), 40);
  box.Write("bad.syx", d::Concat({kGsReset, bad}));
  Outcome o = box.Run({"send", "-o", "Velmorax Loopback", "bad.syx"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_TRUE(o.err.starts_with("velmorax: bad.syx: #2  0x0000000B  163 bytes  Yamaha (43)  DX7 single voice, device 00  checksum error: "))
      << o.err;
  EXPECT_NE(o.err.find("velmorax: warning: bad.syx: 2 messages, 1 checksum valid, 1 checksum error, 0 faults; sending it as it is\n"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("Sent successfully: bad.syx"), std::string::npos) << o.err;

  // A port that does not exist is never looked for: the check comes first.
  o = box.Run({"send", "--check", "-o", "no such port", "bad.syx"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("velmorax: bad.syx: 2 messages, 1 checksum valid, 1 checksum error, 0 faults; nothing sent (--check)\n"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(o.err.find("no such port"), std::string::npos) << o.err;

  // A sound file goes out with --check and no word.
  box.Write("gs.syx", kGsReset);
  o = box.Run({"send", "--check", "-o", "Velmorax Loopback", "gs.syx"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_TRUE(o.err.starts_with("Sent successfully: gs.syx")) << o.err;
}

// The Loopback hands the request back as the recording: a Roland data set
// whose check byte is one off.
TEST_F(InfoCommand, ReceiveKeepsARecordingWithABadChecksumUnlessForced) {
  box.Write("bulkreq.ini", std::string("[LOOP]\nBad sum;F0 41 10 42 12 40 00 7F 00 42 F7;\n"));
  const std::vector<std::string> args = {"receive", "-i", "Velmorax Loopback", "-o", "Velmorax Loopback", "--file",
                                         box.Path("bulkreq.ini").string(), "--request", "LOOP/Bad sum", "--idle", "0.5"};
  std::vector<std::string> run = args;
  run.push_back("gs.syx");
  Outcome o = box.Run(run);
  EXPECT_EQ(o.exitCode, 1) << o.err;
  EXPECT_NE(o.err.find("velmorax: Messages of the recording whose checksum fails: 1 (Roland address-and-data sum). "
                       "The saved file will not be a sound dump.\n"
                       "velmorax: The recording has checksum errors or framing faults and was not saved as gs.syx "
                       "(--force saves it).\nvelmorax: The temporary file is left at: "),
            std::string::npos)
      << o.err;
  EXPECT_TRUE(o.err.ends_with("\n1 message, 0 checksums valid, 1 checksum error, 0 faults\n")) << o.err;
  EXPECT_FALSE(std::filesystem::exists(box.Path("gs.syx")));

  run = args;
  run.insert(run.end(), {"--force", "forced.syx"});
  o = box.Run(run);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(box.Read("forced.syx"), (d::Bytes{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x42, 0xF7}));
  EXPECT_TRUE(o.err.ends_with("\n1 message, 0 checksums valid, 1 checksum error, 0 faults\n")) << o.err;
}

}  // namespace
}  // namespace vmx::test
