// The command line as parsed: what each command takes, and every usage error
// with the row that names it.
#include "cli/Args.h"

#include <gtest/gtest.h>

#include "cli/CliCatalogue.h"

namespace vmx::cli {
namespace {

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  std::string word;
  for (char c : line) {
    if (c == ' ') {
      if (!word.empty()) out.push_back(word);
      word.clear();
    } else {
      word += c == '_' ? ' ' : c;  // '_' stands for a blank inside one argument
    }
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

TEST(Args, CommandsAndTheirOptions) {
  {
    auto r = ParseArguments(Split("send -o 3 --interval=20 --rate 0 a.syx b.syx"));
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.options.command, Command::Send);
    EXPECT_EQ(r.options.out, "3");
    EXPECT_EQ(r.options.intervalMs, 20u);
    EXPECT_EQ(r.options.rate, 0u) << "as fast as the port takes them";
    EXPECT_EQ(ParseArguments(Split("send a.syx")).options.rate, std::nullopt) << "the settings file decides";
    EXPECT_EQ(r.options.operands, (std::vector<std::string>{"a.syx", "b.syx"}));
  }
  {
    auto r = ParseArguments(Split("receive -i2 -o Velmorax_Virtual_Synth --request SYNTH-B/Patch --param 5 "
                                  "--param=-1 --idle 0.5 --timeout 30 -f out.syx"));
    ASSERT_FALSE(r.error);
    const Options& o = r.options;
    EXPECT_EQ(o.command, Command::Receive);
    EXPECT_EQ(o.in, "2");
    EXPECT_EQ(o.out, "Velmorax Virtual Synth");
    EXPECT_EQ(o.request, "SYNTH-B/Patch");
    EXPECT_EQ(o.values, (std::vector<std::string>{"5", "-1"}));
    EXPECT_EQ(o.idleSeconds, 0.5);
    EXPECT_EQ(o.timeoutSeconds, 30.0);
    EXPECT_TRUE(o.force);
    EXPECT_EQ(o.operands, (std::vector<std::string>{"out.syx"}));
  }
  {
    // Values after the device and kind, a negative one among them; "--" ends the options.
    auto r = ParseArguments(Split("request build --file my.ini SYNTH-A One_voice 3 -4 -- -x"));
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.options.command, Command::RequestBuild);
    EXPECT_EQ(r.options.iniFile, "my.ini");
    EXPECT_EQ(r.options.operands, (std::vector<std::string>{"SYNTH-A", "One voice"}));
    EXPECT_EQ(r.options.values, (std::vector<std::string>{"3", "-4", "-x"}));
  }
  EXPECT_EQ(ParseArguments(Split("request list")).options.command, Command::RequestList);
  EXPECT_EQ(ParseArguments(Split("ports")).options.command, Command::Ports);
  EXPECT_EQ(ParseArguments(Split("--version")).options.command, Command::Version);
}

TEST(Args, HelpForTheWholeAndEachCommand) {
  struct Case {
    const char* line;
    const char* topic;
  } cases[] = {
      {"", ""},
      {"--help", ""},
      {"-h", ""},
      {"help send", "send"},
      {"send --help", "send"},
      {"receive --bogus -h", "receive"},  // help wins over a mistake beside it
      {"request", "request"},
      {"request --help", "request"},
      {"request build -h", "request build"},
      {"ports --help", "ports"},
      {"hexdump --help", "hexdump"},
  };
  for (const Case& c : cases) {
    auto r = ParseArguments(Split(c.line));
    EXPECT_EQ(r.options.command, Command::Help) << c.line;
    EXPECT_EQ(r.options.helpTopic, c.topic) << c.line;
  }
}

TEST(Args, UsageErrors) {
  struct Case {
    const char* line;
    const MessageRecord* row;
    std::vector<std::string> values;
  } cases[] = {
      {"frobnicate", &cli_msg::kUnknownCommand, {"frobnicate"}},
      {"--frob", &cli_msg::kUnknownOption, {"--frob"}},
      {"help frob", &cli_msg::kUnknownCommand, {"frob"}},
      {"request", &cli_msg::kRequestSub, {}},
      {"request show", &cli_msg::kRequestSub, {}},
      {"send", &cli_msg::kNoFile, {}},
      {"send -x a", &cli_msg::kUnknownOption, {"-x"}},
      {"send --force a", &cli_msg::kUnknownOption, {"--force"}},
      {"send -o", &cli_msg::kMissingValue, {"-o"}},
      {"send --interval", &cli_msg::kMissingValue, {"--interval"}},
      {"send --interval fast a", &cli_msg::kBadNumber, {"--interval", "fast"}},
      {"send --interval -5 a", &cli_msg::kBadNumber, {"--interval", "-5"}},
      {"send --interval 600001 a", &cli_msg::kBadNumber, {"--interval", "600001"}},
      {"send --rate 3125.5 a", &cli_msg::kBadNumber, {"--rate", "3125.5"}},
      {"send --rate 4294967296 a", &cli_msg::kBadNumber, {"--rate", "4294967296"}},
      {"receive --rate 3125 a", &cli_msg::kUnknownOption, {"--rate"}},
      {"send -o 1 -o 2 a", &cli_msg::kOptionTwice, {"--out"}},
      {"receive", &cli_msg::kNoFile, {}},
      {"receive a b", &cli_msg::kExtraArgument, {"b"}},
      {"receive --idle 0 a", &cli_msg::kBadNumber, {"--idle", "0"}},
      {"receive --idle 1.2.3 a", &cli_msg::kBadNumber, {"--idle", "1.2.3"}},
      {"receive --timeout inf a", &cli_msg::kBadNumber, {"--timeout", "inf"}},
      {"receive --timeout 1e3 a", &cli_msg::kBadNumber, {"--timeout", "1e3"}},
      {"receive --force=yes a", &cli_msg::kUnknownOption, {"--force=yes"}},
      {"receive --request SYNTH a", &cli_msg::kBadRequestSpec, {"SYNTH"}},
      {"receive --param 3 a", &cli_msg::kParamWithoutRequest, {}},
      {"request list extra", &cli_msg::kExtraArgument, {"extra"}},
      {"request build SYNTH-A", &cli_msg::kMissingDeviceKind, {}},
      {"ports now", &cli_msg::kExtraArgument, {"now"}},
      {"hexdump", &cli_msg::kNoFile, {}},
      {"hexdump a.syx b.syx", &cli_msg::kExtraArgument, {"b.syx"}},
      {"hexdump -o 1 a.syx", &cli_msg::kUnknownOption, {"-o"}},
      {"--version x", &cli_msg::kExtraArgument, {"x"}},
  };
  for (const Case& c : cases) {
    auto r = ParseArguments(Split(c.line));
    ASSERT_TRUE(r.error) << c.line;
    EXPECT_EQ(r.error->row, c.row) << c.line << ": " << r.error->row->textEn;
    EXPECT_EQ(r.error->values, c.values) << c.line;
  }
}

TEST(Args, ParameterValuesAreSigned16BitDecimals) {
  EXPECT_EQ(ParseParameterValue("0"), 0);
  EXPECT_EQ(ParseParameterValue("127"), 127);
  EXPECT_EQ(ParseParameterValue("+7"), 7);
  EXPECT_EQ(ParseParameterValue("-32768"), -32768);
  EXPECT_EQ(ParseParameterValue("32767"), 32767);
  for (const char* bad : {"", "-", "32768", "0x10", "1.5", " 3", "3 ", "abc", "123456"})
    EXPECT_EQ(ParseParameterValue(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace vmx::cli
