// The help texts are made from the table the parser reads: every command and
// every option it takes is there with its help line, in both languages.
#include "cli/Help.h"

#include <gtest/gtest.h>

#include "cli/CliCatalogue.h"
#include "cli/Docs.h"
#include "cli/Table.h"

namespace vmx::cli {
namespace {

constexpr Language kLanguages[] = {Language::English, Language::Japanese};

std::string Named(Language language) { return language == Language::English ? "English" : "Japanese"; }

// The help line of an option as its command's help shows it: the label at the
// line's start, the first line of the help after it or on the next line.
bool Lists(const std::string& help, const OptionRow& o, Language language) {
  std::string label = o.spec.shortName ? std::string("  -") + o.spec.shortName + ", " : "      ";
  label += o.spec.longName;
  if (o.spec.TakesValue()) label += std::string(" ") + o.spec.valueName.In(language);
  const std::size_t at = help.find("\n" + label);
  if (at == std::string::npos) return false;
  std::string_view text = o.help.In(language);
  text = text.substr(0, text.find('\n'));
  const std::size_t lineEnd = help.find('\n', at + 1);
  const std::size_t nextEnd = help.find('\n', lineEnd + 1);
  return help.substr(at, nextEnd - at).find(text) != std::string::npos;
}

TEST(Help, EveryOptionOfEveryCommandHasItsHelpLine) {
  for (const CommandRow& c : CommandRows()) {
    for (Language language : kLanguages) {
      const std::string help = HelpText(std::string(c.topic), language);
      EXPECT_TRUE(help.find(std::string(" velmorax ") + std::string(c.topic)) != std::string::npos) << help;
      for (const OptionRow& o : c.options) {
        EXPECT_FALSE(o.help.Empty() || !*o.help.ja) << c.topic << " " << o.spec.longName << " has no help line";
        EXPECT_TRUE(Lists(help, o, language))
            << c.topic << " " << o.spec.longName << " is not in its " << Named(language) << " help:\n" << help;
        // ... and the parser takes it.
        std::vector<std::string> line = {std::string(c.topic.substr(0, c.topic.find(' ')))};
        if (c.topic.find(' ') != std::string_view::npos) line.push_back(std::string(c.topic.substr(c.topic.find(' ') + 1)));
        line.push_back(std::string(o.spec.longName));
        if (o.spec.TakesValue()) line.push_back("1/1");
        const ParseResult r = ParseArguments(line);
        EXPECT_FALSE(r.error && (r.error->row == &cli_msg::kUnknownOption)) << c.topic << " " << o.spec.longName;
      }
    }
  }
}

TEST(Help, TheOverviewNamesEveryCommandAndGroupHelpItsCommands) {
  for (Language language : kLanguages) {
    const std::string overview = HelpText("", language);
    for (const CommandRow& c : CommandRows()) {
      EXPECT_NE(overview.find("\n  " + std::string(c.topic) + " "), std::string::npos) << c.topic;
      EXPECT_NE(overview.find(c.summary.In(language)), std::string::npos) << c.topic;
    }
    for (const OptionRow& o : Program().options) EXPECT_TRUE(Lists(overview, o, language)) << o.spec.longName;
    for (const GroupRow& g : GroupRows()) {
      const std::string help = HelpText(std::string(g.topic), language);
      for (const CommandRow& c : CommandRows())
        if (c.topic.starts_with(std::string(g.topic) + " ")) {
          EXPECT_NE(help.find("velmorax " + std::string(c.topic)), std::string::npos) << c.topic;
        }
    }
  }
}

// The manual page is made from the same table: every command, option, exit
// status and variable of the table is in it, in both languages.
TEST(Help, TheManualPageHasEveryCommandAndOption) {
  auto roff = [](std::string_view s) {
    std::string out;
    for (char c : s) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
  };
  for (Language language : kLanguages) {
    const std::string page = ManPage(language, "9.9");
    EXPECT_TRUE(page.starts_with(".\\\"")) << Named(language);
    EXPECT_NE(page.find(".TH VELMORAX 1 \"\" \"velmorax 9.9\""), std::string::npos);
    for (const CommandRow& c : CommandRows()) {
      EXPECT_NE(page.find(".SS \"velmorax " + roff(c.topic)), std::string::npos) << c.topic;
      for (const OptionRow& o : c.options)
        EXPECT_NE(page.find("\\fB" + roff(o.spec.longName) + "\\fR"), std::string::npos) << c.topic << " " << o.spec.longName;
    }
    for (const ExitRow& e : ExitRows()) EXPECT_NE(page.find(".B " + std::to_string(e.code) + "\n"), std::string::npos);
    for (const EnvironmentRow& e : EnvironmentRows()) EXPECT_NE(page.find(roff(e.name)), std::string::npos) << e.name;
  }
}

// Every line of every help text fits an 80-column terminal, a Japanese
// character counted as two columns.
TEST(Help, EveryLineFitsEightyColumns) {
  std::vector<std::string> topics = {""};
  for (const CommandRow& c : CommandRows()) topics.emplace_back(c.topic);
  for (const GroupRow& g : GroupRows()) topics.emplace_back(g.topic);
  for (Language language : kLanguages)
    for (const std::string& topic : topics) {
      const std::string help = HelpText(topic, language);
      std::size_t start = 0;
      for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = help.substr(start, end - start);
        EXPECT_LE(DisplayWidth(line), 80u) << Named(language) << " help of '" << topic << "':\n" << line;
      }
    }
}

TEST(Help, DisplayWidthCountsJapaneseAsTwoColumns) {
  EXPECT_EQ(DisplayWidth("--file PATH"), 11u);
  EXPECT_EQ(DisplayWidth("--file パス"), 11u);
  EXPECT_EQ(DisplayWidth("（既定: \"Out\"）"), 4u + 6 + 5);
}

}  // namespace
}  // namespace vmx::cli
