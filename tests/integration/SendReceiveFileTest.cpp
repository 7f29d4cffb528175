// CMidi's file-level sending and reception through real JACK MIDI ports, to
// and from the tests' instrument client: a dump file arrives byte for byte,
// and a dump the instrument sends is recorded byte for byte while the
// program polls at the panel's pace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "dump/Smf.h"
#include "midi/Midi.h"
#include "tests/integration/support/JackInstrument.h"

namespace {

using namespace std::chrono_literals;
using vmx::test::Bytes;
using vmx::test::JackInstrument;
using vmx::test::MakeSysEx;

constexpr std::uint32_t kTestRate = 250000;

class SendReceiveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    vmx::test::UseTestJackServer(kTestRate);
    m_synth = std::make_unique<JackInstrument>("vmx-file-synth");
    ASSERT_TRUE(m_synth->IsOpen()) << m_synth->Error();
    m_dir = std::filesystem::temp_directory_path() /
           ("vmx-jackfile-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override {
    m_midi.StopReceiveToFile();
    m_midi.CloseOut();
    m_midi.CloseIn();
    std::filesystem::remove_all(m_dir);
  }

  WORD Output(const std::string& name) {
    for (UINT i = 0; i < m_midi.GetOutDeviceCount(); ++i)
      if (const char* n = m_midi.GetOutDeviceName(static_cast<WORD>(i)); n && name == n) return static_cast<WORD>(i);
    return 0xFFFF;
  }
  WORD Input(const std::string& name) {
    for (UINT i = 0; i < m_midi.GetInDeviceCount(); ++i)
      if (const char* n = m_midi.GetInDeviceName(static_cast<WORD>(i)); n && name == n) return static_cast<WORD>(i);
    return 0xFFFF;
  }
  static Bytes Dump(std::initializer_list<std::size_t> sizes) {
    Bytes out;
    std::uint8_t seed = 0;
    for (std::size_t s : sizes) {
      const Bytes m = MakeSysEx(s, seed++);
      out.insert(out.end(), m.begin(), m.end());
    }
    return out;
  }

  CMidi m_midi;
  std::unique_ptr<JackInstrument> m_synth;
  std::filesystem::path m_dir;
};

TEST_F(SendReceiveFile, DumpFileArrivesAtTheInstrumentByteForByte) {
  const Bytes dump = Dump({6, 300, 1500, 256, 4000, 2, 1000, 3170, 6});
  ASSERT_EQ(dump.size(), 10u * 1024);
  const std::string path = (m_dir / "dump.syx").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(dump.data()), dump.size());

  const WORD device = Output(m_synth->InputPort());
  ASSERT_NE(device, 0xFFFF) << "no output named " << m_synth->InputPort();
  ASSERT_NE(m_midi.OpenOut(device), 0) << m_midi.m_status.text;
  ASSERT_TRUE(m_midi.SendFile(path)) << m_midi.m_status.text;
  ASSERT_TRUE(m_synth->WaitReceived(dump.size(), 10s)) << m_synth->ReceivedCount() << " arrived; " << m_synth->Error();
  EXPECT_TRUE(m_synth->Received() == dump);
}

// A MIDI file's messages reach the instrument with the gaps its times give,
// in JACK's event times: a message lands in the cycle after it was handed on.
// JACK's clock is read from the sending thread as an estimate, which on a
// heavily loaded machine is up to 2 ms off (198.3-199.98 ms seen), and the
// dummy backend's cycles start late, so a cycle can be lost (177 ms seen):
// the file goes up to three times, and one attempt must show every gap to
// within that estimate. A fault of the sender or the driver shows in every
// attempt (192 ms, cycle-bound, without the driver's event times).
TEST_F(SendReceiveFile, MidiFileArrivesByteForByteWithItsGaps) {
  constexpr double kClockEstimateMs = 2.0;
  const Bytes m1 = MakeSysEx(20, 1), m2 = MakeSysEx(300, 2), m3 = MakeSysEx(6, 3);
  const Bytes smf = vmx::dump::WriteSmf({{0, m1}, {200000, m2}, {400000, m3}});
  const std::string path = (m_dir / "three.mid").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(smf.data()), smf.size());
  Bytes all = m1;
  all.insert(all.end(), m2.begin(), m2.end());
  all.insert(all.end(), m3.begin(), m3.end());

  const WORD device = Output(m_synth->InputPort());
  ASSERT_NE(device, 0xFFFF) << "no output named " << m_synth->InputPort();
  ASSERT_NE(m_midi.OpenOut(device), 0) << m_midi.m_status.text;
  std::string seen;  // each attempt's gaps
  bool kept = false;
  for (int attempt = 1; attempt <= 3 && !kept; ++attempt) {
    const std::size_t before = m_synth->ReceivedCount();
    const std::size_t eventsBefore = m_synth->Events().size();
    ASSERT_TRUE(m_midi.SendFile(path)) << m_midi.m_status.text;
    ASSERT_TRUE(m_synth->WaitReceived(before + all.size(), 10s))
        << m_synth->ReceivedCount() << " arrived; " << m_synth->Error();
    const Bytes received = m_synth->Received();
    ASSERT_TRUE(Bytes(received.begin() + static_cast<std::ptrdiff_t>(before), received.end()) == all);
    std::vector<std::uint32_t> starts;  // JACK's frame times
    const std::vector<JackInstrument::Event> events = m_synth->Events();
    for (std::size_t i = eventsBefore; i < events.size(); ++i)
      if (!events[i].bytes.empty() && events[i].bytes.front() == 0xF0) starts.push_back(events[i].frame);
    ASSERT_EQ(starts.size(), 3u);
    kept = true;
    seen += "attempt " + std::to_string(attempt) + ":";
    for (std::size_t i = 1; i < starts.size(); ++i) {
      const double ms = 1000.0 * static_cast<std::uint32_t>(starts[i] - starts[i - 1]) / m_synth->SampleRate();
      seen += " " + std::to_string(ms) + " ms";
      kept = kept && ms >= 200.0 - kClockEstimateMs;
    }
    seen += "\n";
  }
  EXPECT_TRUE(kept) << "gaps at the instrument, of at least 198 ms each:\n" << seen;
}

TEST_F(SendReceiveFile, DumpFromTheInstrumentIsRecordedWhilePollingAtThePanelsPace) {
  // Mixed sizes, from a single 6-byte message to 20 KiB, 100 KiB in all.
  Bytes dump = Dump({6, 20 * 1024, 6, 6, 1024, 1023, 1025, 300, 20 * 1024, 6, 5000, 2500, 20 * 1024, 6, 700});
  const std::size_t rest = 100 * 1024 - dump.size();
  ASSERT_GT(rest, 2000u);
  const Bytes tail = Dump({rest - 1000, 1000});
  dump.insert(dump.end(), tail.begin(), tail.end());
  ASSERT_EQ(dump.size(), 100u * 1024);

  const WORD device = Input(m_synth->OutputPort());
  ASSERT_NE(device, 0xFFFF) << "no input named " << m_synth->OutputPort();
  ASSERT_NE(m_midi.OpenIn(device), 0) << m_midi.m_status.text;
  const std::string path = (m_dir / "bk000001").string();
  ASSERT_TRUE(m_midi.StartReceiveToFile(path)) << m_midi.m_status.text;

  m_synth->Send(dump);
  std::size_t recorded = 0;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  for (;;) {
    const bool allSent = m_synth->SentCount() == dump.size();
    std::this_thread::sleep_for(150ms);  // the panel's timer, once data flows
    std::size_t tick = 0;
    for (;;) {
      DWORD n = 0;
      m_midi.PollReceiveToFile(&n);
      ASSERT_TRUE(m_midi.m_status.IsSuccess()) << m_midi.m_status.text;
      if (n == 0) break;
      tick += n;
    }
    recorded += tick;
    // Everything was sent a whole tick ago and nothing more came.
    if ((allSent && tick == 0) || std::chrono::steady_clock::now() > deadline) break;
  }
  EXPECT_EQ(recorded, dump.size());
  EXPECT_EQ(m_midi.GetLostBytes(), 0u);
  ASSERT_TRUE(m_midi.StopReceiveToFile()) << m_midi.m_status.text;
  std::ifstream in(path, std::ios::binary);
  const Bytes file{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(file.size(), dump.size());
  EXPECT_TRUE(file == dump);
}

}  // namespace
