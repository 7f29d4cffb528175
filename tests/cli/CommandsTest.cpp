// The velmorax executable run as a user runs it from a terminal: what each
// command prints, what it leaves on disk, and its exit code.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "dump/Smf.h"
#include "tests/cli/support/Program.h"
#include "tests/support/RecordingMidi.h"
#include "tests/support/RequestExample.h"

namespace vmx::test {
namespace {

using namespace std::chrono_literals;

// The port's full name, which -o and -i take as well as its number. It also stands before the
// slash in --request, as in "Velmorax Virtual Synth/One voice". Tests that pass 1 instead rely on
// the numbering that the ports test pins down.
constexpr const char* kSynth = "Velmorax Virtual Synth";
constexpr const char* kLoopback = "Velmorax Loopback";

constexpr const char* kExample = kRequestExample;

// A voice dump the Virtual Synth takes: F0 7D 56 00 20 vv, 128 data bytes, checksum, F7.
Bytes VoiceDump(int voice, std::uint8_t seed) {
  // Six bytes of header, 128 of data, the checksum and F7 make 136 bytes. The byte counts and bank
  // offsets in the tests below are built on that length.
  Bytes d = {0xF0, 0x7D, 0x56, 0x00, 0x20, static_cast<std::uint8_t>(voice)};
  unsigned sum = 0;
  for (int i = 0; i < 128; ++i) {
    // The mask keeps each byte under 80 hex, as data inside an exclusive message must be; a stray
    // F7 would end the message early. With seed 40, i = 29 gives 127 and i = 30 gives 130, which
    // wraps to 2.
    const auto b = static_cast<std::uint8_t>((seed + i * 3) & 0x7F);
    d.push_back(b);
    sum += b;
  }
  // Data and checksum together come to 0 modulo 128; the header is not summed. Subtracting from 0u
  // keeps the negation in unsigned arithmetic, where wrapping is defined. Steps of 3 visit each
  // value from 0 to 127 once, so the sum is 8128 for any seed and the checksum is 40 hex. Seeds
  // therefore differ in where the run starts, not in this byte.
  d.push_back(static_cast<std::uint8_t>((0u - sum) & 0x7F));
  d.push_back(0xF7);
  return d;
}

// Used with "bk", the start of the name receive gives its temporary file, whose remainder the
// tests do not know. An empty list gives false.
bool HasPrefix(const std::vector<std::string>& names, const std::string& prefix) {
  for (const std::string& n : names)
    if (n.starts_with(prefix)) return true;
  return false;
}

// GoogleTest builds a new fixture for each test, so each test has a Sandbox of its own. Within one
// test the files and environment set on it stay for later runs: a LANG set halfway applies to all
// runs after it, and a voice sent by one run can be fetched by the next.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty path means there is no program to run. A skip issued in SetUp also keeps the test
    // body from running, so the tests need no check of their own.
    if (!*ProgramPath()) GTEST_SKIP() << "built without the velmorax executable";
  }
  Sandbox box;
};

// Outputs and inputs are numbered separately, each from 0. Standard error must be empty too, so
// the listing comes without any warning here.
TEST_F(Commands, PortsListsTheBuiltInDevicesInThePortDialogsNumbering) {
  const Outcome o = box.Run({"ports"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.out,
            "out 0 Velmorax Loopback\n"
            "out 1 Velmorax Virtual Synth\n"
            "in 0 Velmorax Loopback\n"
            "in 1 Velmorax Virtual Synth\n");
  EXPECT_EQ(o.err, "");
}

TEST_F(Commands, PortsTellsOnceWhichSystemMidiItCouldNotReachAndListsTheRest) {
  // The expected texts say that /dev/snd/seq is missing, so they cannot hold on a machine that has
  // it.
  if (::access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
  // JACK clients take their server's name from this variable. A name nobody uses keeps a server
  // already running on the machine from being found, which would change the expected text.
  box.SetEnv("JACK_DEFAULT_SERVER", "velmorax-no-such-server");
  struct Case {
    const char* api;  // nullptr: the default choice
    const char* lang;
    const char* err;
  } cases[] = {
      {"jack", "C", "velmorax: No system MIDI ports could be reached: no JACK server is running\n"},
      {"alsa", "C", "velmorax: No system MIDI ports could be reached: the ALSA sequencer is not there (no /dev/snd/seq)\n"},
      {nullptr, "C",
       "velmorax: No system MIDI ports could be reached: the ALSA sequencer is not there (no /dev/snd/seq); "
       "no JACK server is running\n"},
      {nullptr, "ja_JP.UTF-8",
       "velmorax: システムのMIDIポートに接続できません: ALSAシーケンサーがありません（/dev/snd/seq がありません）、"
       "JACKサーバーが動いていません\n"},
      {"none", "C", ""},  // none asked for: nothing to tell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.api ? c.api : "(default)") + " " + c.lang);
    // A null api has to become nullopt, since building a std::string from a null pointer is
    // undefined. Both branches are spelled as optionals so that the conditional has one type.
    box.SetEnv("VELMORAX_MIDI_API", c.api ? std::optional<std::string>(c.api) : std::nullopt);
    box.SetEnv("LANG", c.lang);
    const Outcome o = box.Run({"ports"});
    // System MIDI that cannot be reached is a warning, not a failure: the exit code stays 0 and
    // the built-in ports are still listed.
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.err, c.err);
    EXPECT_TRUE(o.out.starts_with("out 0 Velmorax Loopback\n")) << o.out;
  }
}

TEST_F(Commands, RequestListAndBuildOnTheExampleFile) {
  box.Write("bulkreq.ini", kExample);  // found in the current directory
  Outcome o = box.Run({"request", "list"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.out, "SYNTH-A\n  All voices\n  One voice\n  Manual\nSYNTH-B\n  Patch\n");

  // Values end up inside the bytes: channel 3 turns the 20 of "All voices" into 23, and patch 5
  // becomes the byte 05. "Manual" has no bytes to print, so its output is an empty line and still
  // a success.
  struct Case {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"SYNTH-A", "All voices"}, "F0 43 20 7F F7\n"},
      {{"SYNTH-A", "One voice", "3"}, "F0 43 23 01 F7\n"},
      {{"SYNTH-A", "Manual"}, "\n"},
      {{"SYNTH-B", "Patch", "5"}, "F0 41 00 42 11 05 00 F7\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"request", "build"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    o = box.Run(args);
    EXPECT_EQ(o.exitCode, 0) << c.args[1] << ": " << o.err;
    EXPECT_EQ(o.out, c.out) << c.args[1];
  }

  // The same file named with --file from elsewhere.
  std::filesystem::create_directories(box.Path("defs"));
  // Moving the file, not copying it, leaves no bulkreq.ini in the current directory, so a correct
  // answer can come only through --file.
  std::filesystem::rename(box.Path("bulkreq.ini"), box.Path("defs/mine.ini"));
  o = box.Run({"request", "build", "--file", "defs/mine.ini", "SYNTH-B", "Patch", "127"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.out, "F0 41 00 42 11 7F 00 F7\n");
}

// The exit code separates two kinds of fault. A device or request that the definitions do not hold
// gives 1; a parameter value that is missing, out of range, not a number or one too many gives 2.
TEST_F(Commands, RequestFaultsNameWhatIsWrong) {
  box.Write("bulkreq.ini", kExample);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* err;
  } cases[] = {
      {{"SYNTH-C", "Patch"}, 1, "velmorax: No request definition for this MIDI device in BULKREQ.INI: SYNTH-C\n"},
      {{"SYNTH-A", "Patch"}, 1, "velmorax: No such request for this MIDI device in BULKREQ.INI: SYNTH-A/Patch\n"},
      {{"SYNTH-A", "One voice"}, 2, "velmorax: missing value for parameter MIDI CHANNEL (0 to 15)\n"},
      {{"SYNTH-A", "One voice", "16"}, 2,
       "velmorax: value 16 for parameter MIDI CHANNEL is not a whole number from 0 to 15\n"},
      {{"SYNTH-A", "One voice", "two"}, 2,
       "velmorax: value two for parameter MIDI CHANNEL is not a whole number from 0 to 15\n"},
      {{"SYNTH-A", "All voices", "1"}, 2, "velmorax: this request takes 0 parameter values; unexpected value: 1\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"request", "build"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = box.Run(args);
    EXPECT_EQ(o.exitCode, c.exitCode) << c.args[0] << "/" << c.args[1];
    EXPECT_EQ(o.err, c.err);
    // Nothing may reach standard output on a fault, so a caller that captures the bytes never gets
    // part of a request.
    EXPECT_EQ(o.out, "");
  }

  // A definition fault is the request file's own message; in Japanese under a Japanese locale.
  box.Write("broken.ini", "[X]\nBad;F0 01 F7\n");
  // This stays set for the three runs that follow, so the lookup fault and the missing file below
  // are expected in Japanese too.
  box.SetEnv("LANG", "ja_JP.UTF-8");
  Outcome o = box.Run({"request", "build", "--file", "broken.ini", "X", "Bad"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, "velmorax: BULKREQ.INI内のリクエスト定義に、リクエスト定義の行の終わりを示す ; がありません\n");
  // Without --file the run goes back to bulkreq.ini, which is well formed, so the fault is the
  // unknown device and not the broken line of the other file.
  o = box.Run({"request", "build", "SYNTH-C", "Patch"});
  EXPECT_EQ(o.err, "velmorax: BULKREQ.INI内に、この機器のダンプリクエストが定義されていません: SYNTH-C\n");
  o = box.Run({"request", "list", "--file", "nowhere.ini"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, "velmorax: nowhere.ini: ファイルが見つかりません\n");
}

TEST_F(Commands, SendChecksEveryFileFirstWithSendsTexts) {
  box.Write("good.syx", VoiceDump(1, 9));
  box.Write("empty.syx", Bytes{});
  box.Write("text.syx", std::string("not a dump"));
  struct Case {
    std::string file;
    const char* err;
  } cases[] = {
      {"missing.syx", "velmorax: missing.syx: File not Found.\n"},
      {"empty.syx", "velmorax: empty.syx: Specifed file is empty.\n"},
      {"text.syx", "velmorax: text.syx: Specified file is not starting with F0 which describes Start Of Exclusive.\n"},
  };
  // The faulty file comes second in each run. A send that checked and sent one file at a time
  // would have sent good.syx before meeting the fault.
  for (const Case& c : cases) {
    // The good file before the bad one is not sent either.
    const Outcome o = box.Run({"send", "-o", kSynth, "good.syx", c.file});
    EXPECT_EQ(o.exitCode, 1) << c.file;
    EXPECT_EQ(o.err, c.err);
  }
  // The synth keeps its bank in this file, and a successful send leaves one. Its absence after the
  // loop shows that none of the three runs delivered good.syx.
  EXPECT_FALSE(std::filesystem::exists(box.Path("state/velmorax/virtual-synth.syx")));

  // No output chosen anywhere: what SEND says without a port, and how to choose one.
  const Outcome o = box.Run({"send", "good.syx"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err,
            "velmorax: good.syx: Exclusive message will not be sent. MIDI device is not opened for output.\n"
            "velmorax: Choose an output port with -o N (velmorax ports lists them).\n");

  // The lambda lets j be const although the language has to be set before the run starts.
  const Outcome j = [&] {
    box.SetEnv("LANG", "ja_JP.UTF-8");
    return box.Run({"send", "-o", "1", "missing.syx"});
  }();
  EXPECT_EQ(j.err, "velmorax: missing.syx: ファイルが見つかりません\n");
}

// The count is of the bytes that left (what follows the last F7 stays
// behind), and standard input, which can be read once, is named once.
TEST_F(Commands, SendCountsTheBytesThatLeftAndTakesStandardInputOnce) {
  // Eight bytes in two messages. The last F7 is the sixth byte, so the two zeros after it are not
  // counted and the report says 6.
  box.Write("c1.syx", Bytes{0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7, 0x00, 0x00});
  Outcome o = box.Run({"send", "-o", kLoopback, "c1.syx"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  // The trailing bytes are told as a fault before the send, and left out.
  EXPECT_NE(o.err.find("\nSent successfully: c1.syx (6 bytes in "), std::string::npos) << o.err;

  // In these scripts "$0" stands for the program. Naming - twice is a usage fault, hence exit code
  // 2, and it is found before any input is sent.
  o = box.StartShell("\"$0\" send -o 0 - - < c1.syx").Wait();
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.err, "velmorax: standard input (-) is named more than once; it can be read only once\n");
}

// A dump that is not a plain file arrives byte for byte: it is read whole
// before the first byte goes out.
// The terminal names the true cause where the windows' file-error texts would
// mislead: a folder, a device, a folder missing on the way, a file in its place.
TEST_F(Commands, AFileThatCannotBeUsedIsNamedWithItsTrueCause) {
  box.Write("good.syx", VoiceDump(1, 9));
  // A regular file, used below as if it were a folder, to tell "is not a folder" apart from "does
  // not exist".
  box.Write("plain", std::string("x"));
  std::filesystem::create_directory(box.Path("dumps"));
  // The rows mix three commands because the cause must read the same whichever one meets it.
  // /dev/zero has no end, so it has to be refused by its kind and not after reading it. For
  // gone/dir/x.syx the folder reported is the whole missing path, gone/dir.
  struct Case {
    std::vector<std::string> args;
    const char* lang;
    const char* err;
  } cases[] = {
      {{"send", "-o", kSynth, "dumps/"}, "C", "velmorax: dumps/: is a folder\n"},
      {{"send", "-o", kSynth, "/dev/null"}, "C", "velmorax: /dev/null: is not a regular file\n"},
      {{"send", "-o", kSynth, "gone/x.syx"}, "C", "velmorax: gone/x.syx: the folder gone does not exist\n"},
      {{"send", "-o", kSynth, "plain/x.syx"}, "C", "velmorax: plain/x.syx: plain is not a folder\n"},
      {{"receive", "-i", kLoopback, "--timeout", "1", "gone/dir/x.syx"}, "C",
       "velmorax: gone/dir/x.syx: the folder gone/dir does not exist\n"},
      {{"hexdump", "dumps"}, "C", "velmorax: dumps: is a folder\n"},
      {{"hexdump", "/dev/zero"}, "C", "velmorax: /dev/zero: is not a regular file\n"},
      {{"send", "-o", kSynth, "dumps/"}, "ja_JP.UTF-8", "velmorax: dumps/: フォルダです\n"},
      {{"hexdump", "/dev/null"}, "ja_JP.UTF-8", "velmorax: /dev/null: 通常のファイルではありません\n"},
      {{"receive", "-i", kLoopback, "--timeout", "1", "gone/x.syx"}, "ja_JP.UTF-8",
       "velmorax: gone/x.syx: フォルダ gone がありません\n"},
      {{"send", "-o", kSynth, "plain/x.syx"}, "ja_JP.UTF-8", "velmorax: plain/x.syx: plain はフォルダではありません\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back() + " " + c.lang);
    box.SetEnv("LANG", c.lang);
    const Outcome o = box.Run(c.args);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
  }
  // The receive rows were given paths under this folder; a failed run must not create it on the
  // way.
  EXPECT_FALSE(std::filesystem::exists(box.Path("gone")));
}

TEST_F(Commands, SendReadsFifosPipesAndProcessSubstitutionWhole) {
  box.Write("voice.syx", VoiceDump(5, 40));
  // The three scripts cover a named pipe with a writer in the background, standard input, and a
  // process substitution. The last is bash syntax that a plain POSIX shell rejects.
  const char* scripts[] = {
      "mkfifo fifo && { cat voice.syx > fifo & } && \"$0\" send -o 1 fifo",
      "cat voice.syx | \"$0\" send -o 1 -",
      "\"$0\" send -o 1 <(cat voice.syx)",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    // mkfifo fails on a name that exists, so the fifo is cleared before each script.
    // std::filesystem::remove merely returns false when there is nothing to remove.
    std::filesystem::remove(box.Path("fifo"));
    // Without this, the voice stored by the first script would satisfy the checks for the other
    // two even if they delivered nothing.
    std::filesystem::remove(box.Path("state/velmorax/virtual-synth.syx"));
    const Outcome o = box.StartShell(script).Wait(20s);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.err.find("(136 bytes in "), std::string::npos) << o.err;
    const Bytes bank = box.Read("state/velmorax/virtual-synth.syx");
    // The bank is 64 slots of 136 bytes, 8704 in all, with voice 5 at offsets 680 to 815. The size
    // is asserted first because the iterators below would otherwise run past the end.
    ASSERT_EQ(bank.size(), 64u * 136u);
    EXPECT_EQ(Bytes(bank.begin() + 5 * 136, bank.begin() + 6 * 136), VoiceDump(5, 40));
  }
}

TEST_F(Commands, CtrlCEndsAWaitForAFifosWriterAndASendAfterTheMessageUnderWay) {
  ASSERT_EQ(::mkfifo(box.Path("fifo").c_str(), 0600), 0);
  // Nobody opens the fifo for writing, so this send can end only through the signal.
  Running waiting = box.Start({"send", "-o", "1", "fifo"});
  // Ctrl-C reaches its handler while the send waits for a writer.
  ASSERT_TRUE(waiting.WaitUntilItTakes(SIGINT)) << waiting.Wait().err;
  waiting.Signal(SIGINT);
  Outcome o = waiting.Wait(10s);
  // 130 is the shell's convention for a command ended by SIGINT, 128 + 2. Here nothing had been
  // sent, so the message gives no count.
  EXPECT_EQ(o.exitCode, 130) << o.err;
  EXPECT_EQ(o.err, "velmorax: Interrupted.\n");

  // Ten whole dumps back to back, voices 0 to 9, so there are many message boundaries at which the
  // send can stop.
  Bytes ten;
  for (int v = 0; v < 10; ++v) {
    const Bytes d = VoiceDump(v, 3);
    ten.insert(ten.end(), d.begin(), d.end());
  }
  box.Write("ten.syx", ten);
  box.SetEnv("VELMORAX_MIDI_RATE", "3125");  // 1,360 bytes: about 0.4 s
  Running sending = box.Start({"send", "-o", "1", "ten.syx"});
  // Ctrl-C reaches its handler once the port is open and sending begins.
  ASSERT_TRUE(sending.WaitUntilItTakes(SIGINT)) << sending.Wait().err;
  sending.Signal(SIGINT);
  o = sending.Wait(10s);
  EXPECT_EQ(o.exitCode, 130) << o.err;
  // What left is whole messages: the count is a multiple of a voice dump.
  const std::string prefix = "velmorax: Sending stopped after ";
  const std::size_t at = o.err.find(prefix);
  ASSERT_NE(at, std::string::npos) << o.err;
  // std::stoul reads the digits and ignores the words after them. It throws if no digit follows
  // the prefix.
  const unsigned long left = std::stoul(o.err.substr(at + prefix.size()));
  // Together the three checks allow 136, 272 and so on up to 1224. Zero would mean the signal came
  // before any message left, and 1360 that it came too late to stop anything.
  EXPECT_GT(left, 0u);
  EXPECT_LT(left, ten.size());
  EXPECT_EQ(left % 136, 0u) << o.err;
}

TEST_F(Commands, StoredPortsOutsideSixteenBitsAndUnreadableSettingsAreNotUsed) {
  box.Write("voice.syx", VoiceDump(1, 2));
  // Both values have sixteen zero low bits, so cutting them to 16 bits would give 0, the number of
  // the Loopback port. The send would then succeed on a port nobody chose; instead the run must
  // end as if no port were stored.
  for (const char* value : {"65536", "-65536"}) {
    SCOPED_TRACE(value);
    box.Write("velmorax.ini", std::string("[MIDI device ID]\nOut=") + value + "\n");
    const Outcome o = box.Run({"send", "voice.syx"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, std::string("velmorax: The settings file's [MIDI device ID] Out=") + value +
                         " is not a port number (0 to 65535); it is not used.\n"
                         "velmorax: voice.syx: Exclusive message will not be sent. MIDI device is not opened for output.\n"
                         "velmorax: Choose an output port with -o N (velmorax ports lists them).\n");
  }
  // The variable names the settings file in place of the velmorax.ini still in the sandbox. As
  // /dev/zero never ends, the reader has to give up at a size limit instead of waiting for the end
  // of the file.
  box.SetEnv("VELMORAX_INI", "/dev/zero");
  const Outcome o = box.Run({"send", "voice.syx"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_TRUE(o.err.starts_with("velmorax: The settings file cannot be read (/dev/zero: it is over 1 MiB); the defaults "
                                "are used and the file is left as it is.\n")) << o.err;
}

TEST_F(Commands, DumpSentToTheVirtualSynthComesBackFromIt) {
  // The ports from the settings file, as the port dialog leaves them.
  box.Write("velmorax.ini", std::string("[MIDI device ID]\nOut=1\nIn=1\n"));
  Bytes two = VoiceDump(5, 40);
  // Voice 63 is the last slot of the bank, so together with voice 5 it checks a place in the
  // middle and one at the very end.
  const Bytes other = VoiceDump(63, 77);
  two.insert(two.end(), other.begin(), other.end());
  box.Write("two.syx", two);

  Outcome o = box.Run({"send", "--interval", "2", "two.syx"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_TRUE(o.err.starts_with("Sent successfully: two.syx (272 bytes in ")) << o.err;

  // Neither -i nor -o is given: both ports come from the settings file, the output for the request
  // and the input for the answer.
  o = box.Run({"receive", "--request", std::string(kSynth) + "/One voice", "--param", "5", "--idle", "1", "v5.syx"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(box.Read("v5.syx"), VoiceDump(5, 40));
  EXPECT_TRUE(o.err.starts_with("Dump request sent to the MIDI device.\nReceived 136 bytes, saved to v5.syx (")) << o.err;

  // The whole bank holds both, each in its place.
  o = box.Run({"receive", "-i", kSynth, "-o", kSynth, "--request", std::string(kSynth) + "/All voices", "--idle", "2",
               "bank.syx"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const Bytes bank = box.Read("bank.syx");
  // Voice 63 starts at 63 * 136 = 8568 and runs to the end, 8704, which is why its range below can
  // close with bank.end().
  ASSERT_EQ(bank.size(), 64u * 136u);
  EXPECT_EQ(Bytes(bank.begin() + 5 * 136, bank.begin() + 6 * 136), VoiceDump(5, 40));
  EXPECT_EQ(Bytes(bank.begin() + 63 * 136, bank.end()), VoiceDump(63, 77));
  EXPECT_FALSE(HasPrefix(box.Files(), "bk")) << "a temporary file was left";

  // An existing file is kept unless --force.
  o = box.Run({"receive", "--request", std::string(kSynth) + "/One voice", "--param", "0", "--idle", "1", "v5.syx"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, "velmorax: File exists; use --force to replace it: v5.syx\n");
  // The refused run asked for voice 0, so a file replaced in spite of the message would no longer
  // match voice 5.
  EXPECT_EQ(box.Read("v5.syx"), VoiceDump(5, 40));
  o = box.Run({"receive", "--request", std::string(kSynth) + "/One voice", "--param", "0", "--idle", "1", "--force",
               "v5.syx"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  // Voice 0 was never sent by this test, so what is expected is the synth's own voice, taken from
  // the first 136 bytes of the bank received earlier.
  EXPECT_EQ(box.Read("v5.syx"), Bytes(bank.begin(), bank.begin() + 136));
}

// A MIDI file and hex text reach the instrument as their messages; --only
// picks which; the count is of the bytes that left.
TEST_F(Commands, SendTakesMidiFilesAndHexTextAndOnlyTheMessagesPicked) {
  box.Write("velmorax.ini", std::string("[MIDI device ID]\nOut=1\nIn=1\n"));
  // The second message is due 100,000 microseconds after the start. Having two in the file lets
  // --only 2 leave voice 5 out and send voice 6.
  box.Write("two.mid", dump::WriteSmf({{0, VoiceDump(5, 40)}, {100000, VoiceDump(6, 41)}}));
  std::string hex;
  // Each byte is written with 0x before it and a comma after it, and the file starts with a #
  // line, so the reader has to skip prefixes, separators and comments.
  for (BYTE b : VoiceDump(7, 42)) hex += "0x" + Hex({b}) + ",";
  box.Write("seven.txt", "# voice 7\n" + hex + "\n");

  Outcome o = box.Run({"send", "--only", "2", "two.mid"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_TRUE(o.err.starts_with("Sent successfully: two.mid (136 bytes in ")) << o.err;
  o = box.Run({"send", "seven.txt"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_TRUE(o.err.starts_with("Sent successfully: seven.txt (136 bytes in ")) << o.err;
  for (int voice : {5, 6, 7}) {
    SCOPED_TRACE(voice);
    o = box.Run({"receive", "--request", std::string(kSynth) + "/One voice", "--param", std::to_string(voice), "--idle",
                 "1", "--force", "v.syx"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    // Voice 5 was not picked: the synth still has its own.
    EXPECT_EQ(box.Read("v.syx") == VoiceDump(voice, static_cast<std::uint8_t>(35 + voice)), voice != 5);
  }
}

TEST_F(Commands, SendRefusesMalformedMidiFilesHexTextAndSelections) {
  const Bytes smf = dump::WriteSmf({{0, VoiceDump(1, 2)}});
  // A MIDI file's header chunk takes 14 bytes, 0E hex. Cutting at 20 leaves 6 bytes of the track
  // chunk, fewer than the 8 of its own header, so the fault is reported at offset 0E.
  box.Write("cut.mid", Bytes(smf.begin(), smf.begin() + 20));
  box.Write("bad.txt", std::string("F0 7D 01\nF7 ZZ\n"));
  box.Write("one.syx", VoiceDump(1, 2));
  // Faults in a file's contents exit with 1, faults in the command line with 2. That there is no
  // message 2 shows only once the file is read, so it gives 1; "1,x" is wrong for any file and
  // gives 2. Columns count from 1: in "F7 ZZ" the first Z is column 4.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* err;
  } cases[] = {
      {{"send", "-o", kSynth, "cut.mid"}, 1,
       "velmorax: cut.mid: MIDI file: at offset 0x0000000E, expected a track chunk\n"},
      {{"send", "-o", kSynth, "bad.txt"}, 1,
       "velmorax: bad.txt: hex text: line 2, column 4: expected a byte of two hex digits (with or without \"0x\")\n"},
      {{"send", "-o", kSynth, "--only", "2", "one.syx"}, 1,
       "velmorax: one.syx: There is no message 2 (messages in the file: 1).\n"},
      {{"send", "-o", kSynth, "--only", "1,x", "one.syx"}, 2,
       "velmorax: message selection \"1,x\", column 3: only numbers, '-' and ',' are allowed\n"
       "Try 'velmorax send --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome o = box.Run(c.args);
    EXPECT_EQ(o.exitCode, c.exitCode);
    EXPECT_EQ(o.err, c.err);
  }
  // One check after the loop covers the four runs: a message sent by any of them would have left
  // this file.
  EXPECT_FALSE(std::filesystem::exists(box.Path("state/velmorax/virtual-synth.syx")));
}

// [Send] of the settings file pauses after each message and paces the send;
// --interval and --rate override it for one run.
TEST_F(Commands, SendTakesThePauseAndThePaceFromTheSettingsFileUnlessGiven) {
  // Cleared so that the pace comes from the settings file or the option, which are what this test
  // compares.
  box.SetEnv("VELMORAX_MIDI_RATE", std::nullopt);
  Bytes two = VoiceDump(1, 2);
  const Bytes other = VoiceDump(3, 4);
  two.insert(two.end(), other.begin(), other.end());
  box.Write("two.syx", two);
  // The bounds follow from two messages of 136 bytes. A 400 ms pause after each gives 0.8 s, and
  // 272 bytes at 544 a second take 0.5 s. Were the overrides ignored, two pauses of 30 s would
  // take 60 s and 272 bytes at 5 a second 54.4 s, both far above the limit of 20.
  struct Case {
    const char* what;
    const char* send;
    std::vector<std::string> options;
    double atLeast, below;  // seconds; below: what it would take were the file's value used
  } cases[] = {
      {"the file's pause after each message", "Interval=400\nRate=0\n", {}, 0.8, 60},
      {"--interval 0 over it", "Interval=30000\nRate=0\n", {"--interval", "0"}, 0, 20},
      {"the file's pace: 272 bytes at 544 a second", "Rate=544\n", {}, 0.5, 60},
      {"--rate 0 over it", "Rate=5\n", {"--rate", "0"}, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box.Write("velmorax.ini", std::string("[MIDI device ID]\nOut=1\n[Send]\n") + c.send);
    std::vector<std::string> args = {"send"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("two.syx");
    // The time includes starting the program, so the upper bounds are wide while the lower ones
    // are exact. steady_clock is not moved by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    // The allowance of 90 s is longer than the 60 s and 54.4 s of an ignored override, so such a
    // run can finish and fail on its measured time.
    const Outcome o = box.Run(args, 90s);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_GE(took, c.atLeast);
    EXPECT_LT(took, c.below);
  }
  // A pace that is not a number costs a warning and nothing else: the line is dropped, the send
  // goes ahead and the exit code is 0.
  box.Write("velmorax.ini", std::string("[MIDI device ID]\nOut=1\n[Send]\nRate=fast\n"));
  const Outcome o = box.Run({"send", "two.syx"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_TRUE(o.err.starts_with("velmorax: The settings file's [Send] Rate=fast is not a number of bytes a second "
                                "(a whole number, 0 or more); it is not used.\nSent successfully: two.syx"))
      << o.err;
}

TEST_F(Commands, ReceiveEndsAtTimeoutWithNothingAndLeavesNothing) {
  const Outcome o = box.Run({"receive", "-i", kLoopback, "--timeout", "0.5", "nothing.syx"});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, "Start the bulk dump on the MIDI device.\nvelmorax: Nothing was received.\n");
  // Comparing the whole listing rules out an empty nothing.syx and a leftover temporary file in
  // one step; what remains is the sandbox's configuration folder.
  EXPECT_EQ(box.Files(), std::vector<std::string>{"config"});
}

TEST_F(Commands, CtrlCStopsReceptionAndSavesWhatArrived) {
  // Neither --idle nor --timeout is given, so the signal is what ends this reception.
  Running child = box.Start(
      {"receive", "-i", kSynth, "-o", kSynth, "--request", std::string(kSynth) + "/All voices", "bank.syx"});
  // Wait until the whole bank is in the receive file, however long the machine takes.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  bool arrived = false;
  // Waiting for the full 8704 bytes, not for a fixed time, makes the saved size below certain: a
  // signal sent earlier would save a shorter file.
  while (!arrived && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : box.Files())
      if (name.starts_with("bk") && std::filesystem::file_size(box.Path(name)) == 64 * 136) arrived = true;
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(arrived);
  child.Signal(SIGINT);
  const Outcome o = child.Wait();
  // With data in hand the first Ctrl-C is a normal way to finish, so the exit code is 0. With
  // nothing received it is 130, as the test of that case shows.
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(box.Read("bank.syx").size(), 64u * 136u);
  EXPECT_NE(o.err.find("Stopping and saving (Ctrl-C again abandons).\n"), std::string::npos) << o.err;
  EXPECT_FALSE(HasPrefix(box.Files(), "bk"));
}

// The recording is held open: its name deleted, or swapped for a link to
// another user's private file, mid-reception costs no byte and leaks nothing.
TEST_F(Commands, ARecordingDeletedOrSwappedMidReceptionIsStillSaved) {
  box.Write("secret", "another user's private file");
  ASSERT_EQ(::chmod(box.Path("secret").c_str(), 0600), 0);
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "swapped for a link" : "deleted");
    // Each pass has its own target, since the second would otherwise be refused because the file
    // exists.
    const std::string target = link ? "linked.syx" : "deleted.syx";
    Running child = box.Start(
        {"receive", "-i", kSynth, "-o", kSynth, "--request", std::string(kSynth) + "/All voices", "--idle", "1", target});
    std::string temp;
    // The recording has to be caught after its first bytes arrive and before the reception ends
    // and the temporary file goes away. With --idle 1 that is a short time, hence the 1 ms step.
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         temp.empty() && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(1ms))
      for (const std::string& name : box.Files())
        if (name.starts_with("bk") && std::filesystem::file_size(box.Path(name)) > 0) temp = name;
    ASSERT_FALSE(temp.empty());
    ASSERT_TRUE(std::filesystem::remove(box.Path(temp)));
    // The link takes the very name the recording had. A program that opened the recording again by
    // name would now read, or write to, the secret file.
    if (link) std::filesystem::create_symlink(box.Path("secret"), box.Path(temp));
    const Outcome o = child.Wait();
    EXPECT_EQ(o.exitCode, 0) << o.err;
    // The full bank is expected although its name was gone while data could still be arriving: an
    // open file keeps its contents after its name is removed.
    EXPECT_EQ(box.Read(target).size(), 64u * 136u);
    EXPECT_NE(o.err.find(link ? "The temporary file was replaced" : "The temporary file was deleted"),
              std::string::npos) << o.err;
    // An unchanged length shows that the recording was not written through the link.
    EXPECT_EQ(box.Read("secret").size(), std::string("another user's private file").size());
    // Removes the link itself, not the file it points to. After the pass that only deleted the
    // name there is normally nothing left to remove.
    std::filesystem::remove(box.Path(temp));
  }
}

TEST_F(Commands, CtrlCBeforeAnythingArrivedSavesNothingAndExits130) {
  // Nothing is sent to the Loopback here, so the reception has no data when the signal comes.
  Running child = box.Start({"receive", "-i", kLoopback, "never.syx"});
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // The temporary file is the sign that the reception is under way; a signal sent right after the
  // start could reach a program still setting itself up.
  while (!HasPrefix(box.Files(), "bk") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  child.Signal(SIGINT);
  const Outcome o = child.Wait();
  EXPECT_EQ(o.exitCode, 130) << o.err;
  EXPECT_NE(o.err.find("velmorax: Interrupted.\n"), std::string::npos) << o.err;
  EXPECT_FALSE(std::filesystem::exists(box.Path("never.syx")));
  EXPECT_FALSE(HasPrefix(box.Files(), "bk"));
}

TEST_F(Commands, UsageHelpAndVersion) {
  Outcome o = box.Run({"frobnicate"});
  // Usage faults exit with 2. The hint fits the fault: an unknown command points to the general
  // help, a bad option to the help of its command.
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.err, "velmorax: unknown command: frobnicate\nTry 'velmorax --help' for more information.\n");
  // a.syx does not exist, yet the fault named is the option's value: options are checked before
  // files are looked at.
  o = box.Run({"send", "--interval", "soon", "a.syx"});
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.err, "velmorax: invalid value for --interval: soon\nTry 'velmorax send --help' for more information.\n");

  o = box.Run({"--help"});
  EXPECT_EQ(o.exitCode, 0);
  // The help and version checks compare just the opening words, so the rest of those texts can
  // change without touching this test.
  EXPECT_TRUE(o.out.starts_with("Usage: velmorax [COMMAND")) << o.out;
  o = box.Run({"receive", "--help"});
  EXPECT_TRUE(o.out.starts_with("Usage: velmorax receive")) << o.out;
  o = box.Run({"--version"});
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_TRUE(o.out.starts_with("velmorax ")) << o.out;

  // Help and usage faults follow the locale too, while the command names and options inside them
  // stay as typed.
  box.SetEnv("LANG", "ja_JP.UTF-8");
  o = box.Run({"help", "send"});
  EXPECT_TRUE(o.out.starts_with("使い方: velmorax send")) << o.out;
  o = box.Run({"frobnicate"});
  EXPECT_EQ(o.err, "velmorax: 不明なコマンドです: frobnicate\n詳しくは velmorax --help を見てください\n");
}

}  // namespace
}  // namespace vmx::test
