#include "request/RequestFile.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "request/RequestCatalogue.h"
#include "tests/request/support/RequestTestSupport.h"
#include "tests/support/RequestExample.h"

using vmx::ParamQuestion;
using vmx::test::Bytes;
using vmx::test::Devices;
using vmx::test::Kinds;
using vmx::test::Repeat;

namespace {

const char* const kExample = vmx::test::kRequestExample;

// 313 characters: a line that reads whole or not at all.
const std::string kFiveLabelledParameters = [] {
  std::string line = "K;F0 PP PP PP PP PP F7;";
  for (char n : {'1', '2', '3', '4', '5'}) line += std::string("P") + n + ":0-127:" + Repeat(std::string(1, 'K' + n - '0'), 48) + ";";
  return line;
}();

class RequestFileTest : public ::testing::Test {
 protected:
  CRequestFile& Load(const std::string& bytes) {
    m_reader = std::make_unique<CRequestFile>();
    m_reader->SetParamPrompt(&m_prompt);
    EXPECT_TRUE(m_reader->Open(m_dir.Write("bulkreq.ini", bytes).c_str()));
    return *m_reader;
  }

  vmx::test::ScratchDir m_dir;
  vmx::test::ScriptedPrompt m_prompt;
  std::unique_ptr<CRequestFile> m_reader;
};

TEST_F(RequestFileTest, ExampleListsDevicesAndKindsInFileOrder) {
  CRequestFile& f = Load(kExample);
  EXPECT_EQ(Devices(f), (std::vector<std::string>{"SYNTH-A", "SYNTH-B"}));
  EXPECT_TRUE(f.m_status.IsSuccess());
  EXPECT_EQ(Kinds(f, "SYNTH-A"), (std::vector<std::string>{"All voices", "One voice", "Manual"}));
  EXPECT_TRUE(f.m_status.IsSuccess());
  EXPECT_EQ(Kinds(f, "SYNTH-B"), (std::vector<std::string>{"Patch"}));
  // Finished listings start over.
  EXPECT_EQ(Devices(f), (std::vector<std::string>{"SYNTH-A", "SYNTH-B"}));
  EXPECT_EQ(Kinds(f, "SYNTH-A").size(), 3u);
}

TEST_F(RequestFileTest, ExampleBuildsTheWorkedResults) {
  struct Case {
    const char* device;
    const char* kind;
    std::optional<std::int16_t> answer;
    std::vector<int> bytes;
    WORD length;
    std::vector<ParamQuestion> asked;
  } cases[] = {
      {"SYNTH-A", "All voices", {}, {0xF0, 0x43, 0x20, 0x7F, 0xF7}, 5, {}},
      {"SYNTH-A", "One voice", 3, {0xF0, 0x43, 0x23, 0x01, 0xF7}, 5, {{"MIDI CHANNEL", 0, 15, 1}}},
      {"SYNTH-A", "Manual", {}, {}, 0, {}},
      {"SYNTH-B", "Patch", 5, {0xF0, 0x41, 0x00, 0x42, 0x11, 0x05, 0x00, 0xF7}, 8, {{"PATCH NUMBER", 0, 127, 12}}},
  };
  CRequestFile& f = Load(kExample);
  for (const auto& c : cases) {
    m_prompt.asked.clear();
    if (c.answer) m_prompt.answers = {c.answer};
    const BYTE* r = f.Assemble(c.device, c.kind, 0);
    ASSERT_NE(r, nullptr) << c.kind;
    EXPECT_TRUE(f.m_status.IsSuccess()) << c.kind;
    EXPECT_EQ(f.GetRequestLength(), c.length) << c.kind;
    EXPECT_EQ(Bytes(r, f.GetRequestLength()), c.bytes) << c.kind;
    EXPECT_EQ(m_prompt.asked, c.asked) << c.kind;
  }
}

TEST_F(RequestFileTest, DeviceNames) {
  const std::string longName = Repeat("音", 45);
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> devices;
  } cases[] = {
      {"trailing brackets all go", "[A]]]\n", {"A"}},
      {"nothing else is trimmed", "[B] \n[ C]\n", {"B] ", " C"}},
      {"lines before the first header never count", "SYNTH;F0 F7;\n! [X]\n[D]\n", {"D"}},
      {"an empty header is an empty name", "[\n[]\n", {"", ""}},
      {"over 39 characters cut at a character", "[" + longName + "]\n", {Repeat("音", 39)}},
      {"a line is taken whole, however long: no header hides in its tail",
       "!" + Repeat("あ", 248) + "[HIDDEN]\n[D]\n", {"D"}},
      {"a NUL ends the line's text", std::string("[AB\0CD]\n", 8), {"AB"}},
      {"CR LF line ends", "[A]\r\n[B]\r\n", {"A", "B"}},
      {"no device at all", "! nothing here\nK;F0 F7;\n", {}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    CRequestFile& f = Load(c.file);
    EXPECT_EQ(Devices(f), c.devices) << c.what;
    EXPECT_TRUE(f.m_status.IsSuccess()) << c.what;
  }
}

TEST_F(RequestFileTest, KindListings) {
  struct Case {
    const char* what;
    std::string file;
    const char* device;
    std::vector<std::string> kinds;
    WORD status;
  } cases[] = {
      {"the first line containing the name is the device line", "[SYNTH-X]\nX1;F0 F7;\n[SYNTH]\nS1;F0 F7;\n",
       "SYNTH", {"X1"}, 1},
      {"an earlier line containing the name takes the header's place",
       "! SYNTH-B comes last\n[SYNTH-A]\nA;F0 F7;\n[SYNTH-B]\nB;F0 F7;\n", "SYNTH-B", {}, 2},
      {"labels cut at 39 characters", "[D]\n" + Repeat("ラ", 45) + ";F0 F7;\n" + Repeat("x", 50) + "\n", "D",
       {Repeat("ラ", 39), Repeat("x", 39)}, 1},
      {"blank lines skipped, a single character is a definition", "[D]\n \t \n\nx\n", "D", {"x"}, 1},
      {"a section of comments and blanks only", "[D]\n! one\n\n! two\n[E]\nK;F0 F7;\n", "D", {}, 2},
      {"a device not in the file", kExample, "SYNTH-C", {}, 2},
      {"a file with no device", "K;F0 F7;\n", "", {}, 2},
      {"a definition with an empty label is not listed", "[D]\n;F0 01 F7;\nK;F0 02 F7;\n", "D", {"K"}, 1},
      {"nor counted as a kind", "[D]\n;F0 01 F7;\n", "D", {}, 2},
      {"a long definition is one kind, no tail of it another", "[D]\n" + kFiveLabelledParameters + "\n", "D", {"K"}, 1},
  };
  for (const auto& c : cases) {
    CRequestFile& f = Load(c.file);
    EXPECT_EQ(Kinds(f, c.device), c.kinds) << c.what;
    EXPECT_EQ(f.m_status.record.id, c.status) << c.what;
    if (c.status == 2) {  // the listing starts over after message 2
      EXPECT_EQ(f.NextKind(c.device), nullptr) << c.what;
      EXPECT_EQ(f.m_status.record.id, 2) << c.what;
    }
  }
}

// A listing finds the device lines of all names in one pass; a device asked
// for by name searches for its own. Both must find the same line, wherever
// what the reader sees of a line ends.
TEST_F(RequestFileTest, KindsWhileListingAgreeWithKindsAskedByName) {
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"a name inside an earlier header and a later one", "[SYNTH-X]\nX;F0 F7;\n[SYNTH]\nS;F0 F7;\n[SYNTH-XY]\nY;F0 F7;\n"},
      {"a name in an earlier comment", "! B first\n[A]\nA1;F0 F7;\n[B]\nB1;F0 F7;\n"},
      {"a name past a NUL does not count", std::string("! \0B\n[A]\nA1;F0 F7;\n[B]\nB1;F0 F7;\n", 30)},
      {"nor one across the CR of a CR LF", "!B\r\n[B\r]\nB1;F0 F7;\n[C]\nC1;F0 F7;\n"},
      {"an empty name is in the first line", "K;F0 F7;\n[]\nE;F0 F7;\n[D]\nD1;F0 F7;\n"},
      {"a last line without a line end", "[A]\nA1;F0 F7;\n[B]"},
      {"repeated names", "[R]\nR1;F0 F7;\n[R]\nR2;F0 F7;\n"},
  };
  for (const auto& c : cases) {
    CRequestFile& f = Load(c.file);
    std::vector<std::pair<std::string, std::vector<std::string>>> listed;
    while (const char* d = f.NextDevice()) {
      listed.push_back({d, {}});
      while (const char* k = f.NextKind(d)) listed.back().second.push_back(k);
    }
    ASSERT_FALSE(listed.empty()) << c.what;
    for (const auto& [device, kinds] : listed) {
      EXPECT_EQ(Kinds(f, device.c_str()), kinds) << c.what << ": " << device;
      EXPECT_TRUE(f.HasDevice(device.c_str())) << c.what << ": " << device;
    }
    EXPECT_FALSE(f.HasDevice("absent")) << c.what;
  }
}

TEST_F(RequestFileTest, ListingsAndBuildsKeepTheirOwnPlaces) {
  CRequestFile& f = Load(kExample);
  EXPECT_STREQ(f.NextDevice(), "SYNTH-A");
  EXPECT_STREQ(f.NextKind("SYNTH-A"), "All voices");
  m_prompt.answers = {5};
  ASSERT_NE(f.Assemble("SYNTH-B", "Patch", 0), nullptr);
  EXPECT_STREQ(f.NextKind("SYNTH-A"), "One voice");
  EXPECT_STREQ(f.NextDevice(), "SYNTH-B");
  EXPECT_STREQ(f.NextKind("SYNTH-A"), "Manual");
  EXPECT_EQ(f.NextDevice(), nullptr);
}

struct BuildCase {
  const char* what;
  std::string line;  // the definition, below "[D]"
  std::vector<std::optional<std::int16_t>> answers;
  std::vector<int> bytes;  // expected request (checked when status is 1)
  WORD status;
  std::vector<std::string> asked;  // labels asked, in order
  BYTE deviceNumber = 0;
  std::string kind = "K";
};

TEST_F(RequestFileTest, Builds) {
  std::string tenTokens = "K;F0", tenKeys;
  for (int n = 1; n <= 10; ++n) {
    tenTokens += " PP";
    tenKeys += "P" + std::to_string(n) + ":0-" + std::to_string(n * 10) + ":L" + std::to_string(n) + ";";
  }
  const BuildCase cases[] = {
      {"a blank before the closing ';' adds 00", "K;F0 41 ;", {}, {0xF0, 0x41, 0x00}, 1, {}},
      {"lower case tokens, digits and keys; the label in upper case",
       "K;f0 41 nn 42 11 pp 00 f7;p1:0-127:patch number;", {5}, {0xF0, 0x41, 0x00, 0x42, 0x11, 0x05, 0x00, 0xF7}, 1,
       {"PATCH NUMBER"}},
      {"device number wherever N stands", "K;NN F0 N0 F7;", {}, {0x12, 0xF0, 0x12, 0xF7}, 1, {}, 0x12},
      {"value in the high nibble, carried past eight bits", "K;F0 P3 F7;P1:0-31:X;", {20}, {0xF0, 0x43, 0xF7}, 1,
       {"X"}},
      {"value in the low nibble carries into the high one", "K;F0 3P F7;P1:0-31:X;", {20}, {0xF0, 0x44, 0xF7}, 1,
       {"X"}},
      {"two parameters in token order, whatever the keys' order", "K;F0 PP 3P F7;P2:0-15:SECOND;P1:0-127:FIRST;",
       {100, 5}, {0xF0, 0x64, 0x35, 0xF7}, 1, {"FIRST", "SECOND"}},
      {"a tenth parameter reads its two-digit key", tenTokens + " F7;" + tenKeys,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 99}, {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 99, 0xF7}, 1,
       {"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9", "L10"}},
      {"parameter label cut at 41 characters", "K;F0 PP F7;P1:0-9:" + Repeat("ラ", 50) + ";", {1},
       {0xF0, 0x01, 0xF7}, 1, {Repeat("ラ", 41)}},
      {"a one-character label", "K;F0 PP F7;P1:0-9:X;", {9}, {0xF0, 0x09, 0xF7}, 1, {"X"}},
      {"a first byte 00 builds, with length 0", "K;00 41 F7;", {}, {}, 1, {}},
      {"40 bytes fit", "K;" + Repeat("01 ", 39) + "F7;", {}, [] {
         std::vector<int> v(39, 1);
         v.push_back(0xF7);
         return v;
       }(), 1, {}},
      {"41 bytes are refused before anyone is asked", "K;" + Repeat("PP ", 40) + "F7;P1:0-1:X;", {}, {},
       request_msg::kTooLong.id, {}},
      {"no ';' at the end of the line: 8", "K;F0 F7", {}, {}, 8, {}},
      {"trailing blanks after the ';' are fine", "K;F0 F7; \t ", {}, {0xF0, 0xF7}, 1, {}},
      {"a missing key shows after the earlier parameters: 4", "K;F0 PP PP F7;P1:0-9:A;", {1}, {}, 4, {"A"}},
      {"no '-' after the key: 12", "K;F0 PP F7;P1:5:X;", {}, {}, 12, {}},
      {"':' before the first '-': 12", "K;F0 PP F7;P1:5:X-Y;", {}, {}, 12, {}},
      {"no ':' after the key: 10", "K;F0 PP F7;P1:0-5 X;", {}, {}, 10, {}},
      {"an empty parameter label: 14", "K;F0 PP F7;P1:0-9:;", {}, {}, 14, {}},
      {"the label's ';' before its ':': 14", "K;F0 PP F7;P1:0-5;X:Y;", {}, {}, 14, {}},
      // A range no value can satisfy would leave only Cancel to end the prompt.
      {"a maximum past 32767 (once wrapped to -25536): 6", "K;F0 PP F7;P1:0-40000:BIG;", {}, {},
       request_msg::kBadRange.id, {}},
      {"a maximum one past 32767: 6", "K;F0 PP F7;P1:0-32768:X;", {}, {}, request_msg::kBadRange.id, {}},
      {"a minimum past 32767, the range in order: 6", "K;F0 PP F7;P1:70000-70001:X;", {}, {},
       request_msg::kBadRange.id, {}},
      {"a minimum above the maximum: 6", "K;F0 PP F7;P1:5-2:X;", {}, {}, request_msg::kBadRange.id, {}},
      {"a negative maximum is below any minimum: 6", "K;F0 PP F7;P1:0--1:X;", {}, {}, request_msg::kBadRange.id, {}},
      {"a range fault shows after the earlier parameters", "K;F0 PP PP F7;P1:0-9:A;P2:9-0:B;", {1}, {},
       request_msg::kBadRange.id, {"A"}},
      {"an empty label is no definition: 8", "K;F0 F7;\n;F0 01 F7;", {}, {}, 8, {}, 0, ""},
      {"a definition longer than any old read: five labelled parameters, one line",
       kFiveLabelledParameters,
       {1, 2, 3, 4, 5}, {0xF0, 1, 2, 3, 4, 5, 0xF7}, 1,
       {Repeat("L", 41), Repeat("M", 41), Repeat("N", 41), Repeat("O", 41), Repeat("P", 41)}},
      {"a cancel stops the build without a message", "K;F0 PP PP F7;P1:0-9:A;P2:0-9:B;", {1, std::nullopt}, {},
       1, {"A", "B"}},
  };
  for (const auto& c : cases) {
    CRequestFile& f = Load("[D]\n" + c.line + "\n");
    m_prompt.asked.clear();
    m_prompt.answers.assign(c.answers.begin(), c.answers.end());
    const bool cancelled = !c.answers.empty() && !c.answers.back();
    const BYTE* r = f.Assemble("D", c.kind.c_str(), c.deviceNumber);
    EXPECT_EQ(f.m_status.record.id, c.status) << c.what;
    std::vector<std::string> asked;
    for (const auto& q : m_prompt.asked) asked.push_back(q.label);
    EXPECT_EQ(asked, c.asked) << c.what;
    if (c.status == 1 && !cancelled) {
      ASSERT_NE(r, nullptr) << c.what;
      EXPECT_EQ(Bytes(r, f.GetRequestLength()), c.bytes) << c.what;
    } else {
      EXPECT_EQ(r, nullptr) << c.what;
    }
  }
}

TEST_F(RequestFileTest, DefinitionLineSearch) {
  const std::string file =
      "[D]\n"
      "All voices;F0 01 F7;\n"
      "All;F0 02 F7;\n"
      "[E]\n"
      "Only in E;F0 03 F7;\n" +
      Repeat("ラ", 45) + ";F0 04 F7;\n";
  struct Case {
    const char* what;
    const char* device;
    std::string kind;
    std::vector<int> bytes;
    WORD status;
  } cases[] = {
      {"a label that begins an earlier one builds the earlier one", "D", "All", {0xF0, 0x01, 0xF7}, 1},
      {"the search runs past the device's section", "D", "Only in E", {0xF0, 0x03, 0xF7}, 1},
      {"a label listed cut at 39 characters builds its line", "E", Repeat("ラ", 39), {0xF0, 0x04, 0xF7}, 1},
      {"a label not below the device line: 8", "E", "All", {}, 8},
      {"a device not in the file: 8", "Z", "All", {}, 8},
  };
  CRequestFile& f = Load(file);
  for (const auto& c : cases) {
    const BYTE* r = f.Assemble(c.device, c.kind.c_str(), 0);
    EXPECT_EQ(f.m_status.record.id, c.status) << c.what;
    EXPECT_EQ(Bytes(r, r ? f.GetRequestLength() : 0), c.bytes) << c.what;
  }
}

TEST_F(RequestFileTest, RangesAndPageSteps) {
  struct Case {
    const char* keys;
    ParamQuestion asked;
  } cases[] = {
      {"P1:0-127:A;", {"A", 0, 127, 12}},
      {"P1:0-9:A;", {"A", 0, 9, 1}},
      {"P1: \t+2-  +40:A;", {"A", 2, 40, 3}},       // blanks and signs
      {"P1:x-y:A;", {"A", 0, 0, 1}},                 // no digits read as 0
      {"P1:0-32767:A;", {"A", 0, 32767, 3276}},      // the widest a minimum can be written
      {"P1:0-007:A;", {"A", 0, 7, 1}},
  };
  for (const auto& c : cases) {
    CRequestFile& f = Load(std::string("[D]\nK;F0 PP F7;") + c.keys + "\n");
    m_prompt.asked.clear();
    m_prompt.answers.clear();
    f.Assemble("D", "K", 0);
    ASSERT_EQ(m_prompt.asked.size(), 1u) << c.keys;
    EXPECT_EQ(m_prompt.asked[0], c.asked) << c.keys;
  }
}

TEST_F(RequestFileTest, CancelKeepsTheLastCompletedBuild) {
  CRequestFile& f = Load(kExample);
  ASSERT_NE(f.Assemble("SYNTH-A", "All voices", 0), nullptr);
  EXPECT_EQ(f.Assemble("SYNTH-B", "Patch", 0), nullptr);  // no answer: cancelled
  EXPECT_TRUE(f.m_status.IsSuccess());
  EXPECT_EQ(f.GetRequestLength(), 5);
  f.SetParamPrompt(nullptr);  // no prompt at all counts as a cancel
  EXPECT_EQ(f.Assemble("SYNTH-B", "Patch", 0), nullptr);
  EXPECT_TRUE(f.m_status.IsSuccess());
}

TEST_F(RequestFileTest, CodePage932File) {
  // "[ゾーン]" and "[音色ゾ]": ゾ ends in the byte of ']' and ー in that of '[',
  // so only a decoded line gives the right names. Then "全部;F0 7D 56 NN 11 F7;"
  // and "一つ;F0 7D 56 NN 10 PP F7;P1:0-63:音色番号;".
  const std::string file =
      "! \x93\xfa\x96\x7b\x8c\xea\n"
      "[\x83\x5d\x81\x5b\x83\x93]\n"
      "\x91\x53\x95\x94;F0 7D 56 NN 11 F7;\n"
      "[\x89\xb9\x90\x46\x83\x5d]\n"
      "\x88\xea\x82\xc2;F0 7D 56 NN 10 PP F7;P1:0-63:\x89\xb9\x90\x46\x94\xd4\x8d\x86;\n";
  CRequestFile& f = Load(file);
  EXPECT_EQ(Devices(f), (std::vector<std::string>{"ゾーン", "音色ゾ"}));
  EXPECT_EQ(Kinds(f, "ゾーン"), (std::vector<std::string>{"全部"}));
  EXPECT_EQ(Kinds(f, "音色ゾ"), (std::vector<std::string>{"一つ"}));
  m_prompt.answers = {7};
  const BYTE* r = f.Assemble("音色ゾ", "一つ", 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Bytes(r, f.GetRequestLength()), (std::vector<int>{0xF0, 0x7D, 0x56, 0x00, 0x10, 0x07, 0xF7}));
  ASSERT_EQ(m_prompt.asked.size(), 1u);
  EXPECT_EQ(m_prompt.asked[0].label, "音色番号");
}

TEST_F(RequestFileTest, ByteOrderMarkIsAlwaysSkipped) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> kinds;
  } cases[] = {
      {"valid UTF-8", "\xEF\xBB\xBF[音源]\n全部;F0 7D 56 NN 11 F7;\n", {"全部"}},
      // A Latin-1 e-acute once made the whole file read as code page 932.
      {"one stray byte", "\xEF\xBB\xBF[音源]\n! caf\xE9\n全部;F0 7D 56 NN 11 F7;\nd\xE9j\xE0;F0 F7;\n",
       {"全部", "d\uFFFDj\uFFFD"}},
  };
  for (const auto& c : cases) {
    CRequestFile& f = Load(c.file);
    EXPECT_EQ(Devices(f), (std::vector<std::string>{"音源"})) << c.what;
    EXPECT_EQ(Kinds(f, "音源"), c.kinds) << c.what;
  }
}

TEST_F(RequestFileTest, OpenFailureCarriesTheCause) {
  const std::string fifo = m_dir.Path("bulkreq.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = m_dir.Path("socket.ini");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::string path;
    const char* text;
  } cases[] = {
      {m_dir.Path("missing.ini"), "ファイルが見つかりません"},
      {m_dir.Root().string(), "アクセスの禁止されたファイルです"},
      // These once made Open wait for a writer, or read without end.
      {fifo, "パスの指定がおかしいです"},
      {"/dev/zero", "パスの指定がおかしいです"},
      {socketPath, "パスの指定がおかしいです"},
  };
  for (const auto& c : cases) {
    CRequestFile f;
    EXPECT_FALSE(f.Open(c.path.c_str())) << c.path;
    EXPECT_EQ(f.m_status.record.id, request_msg::kOpenFailed.id);
    EXPECT_EQ(f.m_status.text, c.text);
    // An unopened reader lists nothing and builds nothing, without throwing.
    EXPECT_EQ(f.NextDevice(), nullptr);
    EXPECT_EQ(f.NextKind("D"), nullptr);
    EXPECT_EQ(f.m_status.record.id, request_msg::kNoDefinition.id);
    EXPECT_EQ(f.Assemble("D", "K", 0), nullptr);
    EXPECT_EQ(f.m_status.record.id, request_msg::kNoTerminator.id);
  }
  ::close(sock);
}

}  // namespace
