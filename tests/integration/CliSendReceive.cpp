// velmorax send and receive from a terminal, through real JACK MIDI ports, to
// and from the test's instrument client: a 1 MiB dump of mixed message sizes
// arrives, and is recorded, byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "tests/cli/support/Program.h"
#include "tests/integration/support/JackInstrument.h"

namespace vmx::test {
namespace {

using namespace std::chrono_literals;

// Messages of 6 bytes to 20 KiB, most of them short, as a bank of an
// instrument with patches, drum kits and a sample block would be.
Bytes MixedDump(std::size_t total) {
  std::mt19937 random(8);
  const std::size_t sizes[] = {6, 11, 24, 136, 267, 1024, 4100, 20 * 1024};
  Bytes dump;
  std::uint8_t seed = 0;
  while (dump.size() < total) {
    std::size_t size = sizes[random() % std::size(sizes)];
    size = std::min(size, std::max<std::size_t>(total - dump.size(), 6));
    const Bytes m = MakeSysEx(size, seed++);
    dump.insert(dump.end(), m.begin(), m.end());
  }
  return dump;
}

// Where two byte streams first part, for a failure message.
std::string FirstDifference(const Bytes& got, const Bytes& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  char buf[160];
  std::snprintf(buf, sizeof buf, "%zu bytes of %zu; first difference at %zu (got %02X, want %02X)", got.size(),
                want.size(), i, i < got.size() ? got[i] : 0, i < want.size() ? want[i] : 0);
  return buf;
}

class CliJack : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!*ProgramPath()) GTEST_SKIP() << "built without the velmorax executable";
    box.SetEnv("VELMORAX_MIDI_API", "jack");
    box.SetEnv("JACK_DEFAULT_SERVER", TestJackServerName());
    box.SetEnv("JACK_NO_START_SERVER", "1");
    box.SetEnv("VELMORAX_MIDI_RATE", "250000");  // quick, and still paced
  }
  Sandbox box;
};

TEST_F(CliJack, SendAndReceiveAMebibyteOfMixedMessages) {
  JackInstrument synth("cli-synth");
  ASSERT_TRUE(synth.IsOpen()) << synth.Error();
  const Bytes dump = MixedDump(1 << 20);
  box.Write("dump.syx", dump);

  Outcome o = box.Run({"ports"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.out.find(" cli-synth:in\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(" cli-synth:out\n"), std::string::npos) << o.out;

  o = box.Run({"send", "-o", synth.InputPort(), "dump.syx"}, 120s);
  ASSERT_EQ(o.exitCode, 0) << o.err;
  ASSERT_TRUE(synth.WaitReceived(dump.size(), 30s)) << FirstDifference(synth.Received(), dump);
  EXPECT_TRUE(synth.Received() == dump) << "the instrument got other bytes than the file holds: "
                                        << FirstDifference(synth.Received(), dump);
  EXPECT_EQ(synth.Error(), "");

  // The instrument sends the same dump back while velmorax records it.
  Running child = box.Start({"receive", "-i", synth.OutputPort(), "--idle", "3", "back.syx"});
  ASSERT_TRUE(child.WaitForError("Start the bulk dump on the MIDI device.\n")) << "reception never started";
  synth.Send(dump);
  ASSERT_TRUE(synth.WaitSent(dump.size(), 60s));
  o = child.Wait(120s);
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const Bytes back = box.Read("back.syx");
  EXPECT_EQ(back.size(), dump.size());
  EXPECT_TRUE(back == dump) << "the recording differs from what the instrument sent: " << FirstDifference(back, dump);
}

// An instrument that sends its dump and closes at once, and one that goes in
// the middle of a message: everything is kept either way, but only the whole
// dump gets the user's name.
TEST_F(CliJack, APeerThatClosesAfterItsDumpIsSavedAndOneGoneInsideAMessageIsNot) {
  struct Case {
    const char* name;
    std::size_t cutAt;  // bytes of the dump sent before the peer goes (npos: all)
    const char* client;
  };
  const Bytes dump = MixedDump(100 << 10);
  std::size_t inside = dump.size() / 2;
  while (dump[inside] == 0xF7 || dump[inside + 1] == 0xF0) ++inside;
  const Case cases[] = {{"after the dump", std::string::npos, "peer-closing-after"},
                        {"inside a message", inside, "peer-closing-inside"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes part(dump.begin(), c.cutAt == std::string::npos ? dump.end() : dump.begin() + c.cutAt);
    JackInstrument peer(c.client);
    ASSERT_TRUE(peer.IsOpen()) << peer.Error();
    Running child = box.Start({"receive", "-i", peer.OutputPort(), "--idle", "20", "got.syx"});
    ASSERT_TRUE(child.WaitForError("Start the bulk dump on the MIDI device.\n")) << child.Wait().err;
    peer.Send(part);
    ASSERT_TRUE(peer.WaitSent(part.size(), 30s));
    peer.Vanish();
    const auto vanished = std::chrono::steady_clock::now();
    const Outcome o = child.Wait(60s);
    EXPECT_LT(std::chrono::steady_clock::now() - vanished, 5s) << "the closed port was not noticed";
    if (c.cutAt == std::string::npos) {
      EXPECT_EQ(o.exitCode, 0) << o.err;
      EXPECT_NE(o.err.find("The MIDI input port closed"), std::string::npos) << o.err;
      const Bytes got = box.Read("got.syx");
      EXPECT_TRUE(got == dump) << FirstDifference(got, dump);
      std::filesystem::remove(box.Path("got.syx"));
    } else {
      EXPECT_EQ(o.exitCode, 1) << o.err;
      EXPECT_FALSE(std::filesystem::exists(box.Path("got.syx")));
      EXPECT_NE(o.err.find("The last exclusive message is incomplete"), std::string::npos) << o.err;
      const std::size_t at = o.err.find("The temporary file is left at: ");
      ASSERT_NE(at, std::string::npos) << o.err;
      const std::string kept = o.err.substr(at + 31, o.err.find('\n', at) - at - 31);
      const Bytes got = box.Read(std::filesystem::path(kept).filename().string());
      EXPECT_TRUE(got == part) << FirstDifference(got, part);
      std::filesystem::remove(kept);
    }
  }
}

}  // namespace
}  // namespace vmx::test
