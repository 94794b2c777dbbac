/*
 * Checks the text format of the focus rules and the choice of a profile for the focused window.
 * Text is parsed into rules plus a list of errors, rules are formatted back to text, and the same
 * rules pass through a file on disk. Matching works on rules held in memory, where their order
 * decides which one wins.
 */
#include "storage/focus_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

using namespace keysmith::storage;

TEST(FocusRulesFile, ParsesRulesFallbackQuotesAndComments) {
  // The sample mixes a CRLF ending, a leading tab, trailing comments and escaped quotes inside a
  // quoted value; none of these may leak into the parsed fields.
  const ParsedFocusRules parsed = ParseFocusRules(
      "# rules\n"
      "\n"
      "fallback 0   # the default profile\n"
      "rule app=firefox profile=1\r\n"
      "rule app=\"steam_app_*\" title=\"*Elden \\\"Ring\\\"*\" profile=2 # a game\n"
      "\trule app=* exe=/usr/bin/blender profile=0\n"
      "locked dark\n");
  // The message after << is evaluated only when the assertion fails, so errors[0] is not touched
  // while the list is empty.
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0].message;
  ASSERT_EQ(parsed.rules.rules.size(), 3u);
  EXPECT_EQ(parsed.rules.fallback, 0);
  EXPECT_TRUE(parsed.rules.darkWhenLocked);
  EXPECT_EQ(parsed.rules.rules[0], (FocusRule{"firefox", "", "", 1}));
  EXPECT_EQ(parsed.rules.rules[1], (FocusRule{"steam_app_*", "*Elden \"Ring\"*", "", 2}));
  EXPECT_EQ(parsed.rules.rules[2], (FocusRule{"*", "", "/usr/bin/blender", 0}));
  // What the program writes reads back as the same rules.
  const ParsedFocusRules again = ParseFocusRules(FormatFocusRules(parsed.rules));
  EXPECT_TRUE(again.errors.empty());
  EXPECT_EQ(again.rules, parsed.rules);
}

TEST(FocusRulesFile, EveryDamagedLineIsReportedAndTheGoodOnesKept) {
  struct Case {
    std::string line;
    std::string message;
  };
  // The NUL case passes its length, 10 + 1 + 10 = 21 characters, because a string built from the
  // literal alone would end at the NUL.
  const std::vector<Case> cases{
      {"rule app=x profile=3", "profile is 0, 1 or 2, not \"3\""},
      {"rule app=x", "the rule has no profile="},
      {"rule profile=1", "the rule has no app="},
      {"rule app= profile=1", "app is empty (use * for every application)"},
      {"rule app=x colour=red profile=1", "unknown key \"colour\" (app, title, exe, profile)"},
      {"rule app=\"x profile=1", "a quote is not closed"},
      {"rule firefox 1", "\"firefox\" is not key=value"},
      {"fallback 7", "fallback is keep, 0, 1 or 2, not \"7\""},
      {"fallback", "fallback takes one value: keep, 0, 1 or 2"},
      {"switch app=x profile=1",
       "unknown statement \"switch\" (a line starts with rule, fallback or locked)"},
      {"locked off", "locked takes one value: dark or keep"},
      {std::string("rule app=x\0 profile=1", 21), "the line holds a NUL byte"},
  };
  for (const Case& c : cases) {
    // The damaged line sits between two good ones, so its error must carry line number 2, counted
    // from 1, and parsing must go on to keep the rule after it.
    const ParsedFocusRules parsed =
        ParseFocusRules("rule app=good profile=1\n" + c.line + "\nrule app=also profile=2\n");
    // Stops the test on a wrong count, since the next checks index the first error.
    ASSERT_EQ(parsed.errors.size(), 1u) << c.line;
    EXPECT_EQ(parsed.errors[0].line, 2) << c.line;
    EXPECT_EQ(parsed.errors[0].message, c.message) << c.line;
    EXPECT_EQ(parsed.rules.rules.size(), 2u) << c.line;
  }
}

TEST(FocusRulesMatch, FirstMatchingRuleWinsElseTheFallback) {
  FocusRules rules;
  // The narrower firefox rule comes first. A window titled "Mail" fails its title pattern and
  // falls to rule 1, whose empty title accepts any title.
  rules.rules = {{"firefox", "*YouTube*", "", 2},
                 {"FIREFOX", "", "", 1},
                 {"*", "", "/usr/bin/blend*", 0}};
  struct Case {
    FocusedWindow window;
    std::optional<std::size_t> rule;
  };
  // The expected value is the index of the winning rule, not its profile: a YouTube window gives 0
  // although that rule selects profile 2.
  const std::vector<Case> cases{
      {{"firefox", "", "Cats - YouTube - Mozilla Firefox", ""}, 0},
      {{"firefox", "", "cats - youtube", ""}, 0},  // titles ignore letter case
      {{"Firefox", "", "Mail", ""}, 1},            // so do app ids
      {{"Navigator", "firefox", "Mail", ""}, 1},   // the WM_CLASS instance matches too
      {{"blender", "", "x", "/usr/bin/blender"}, 2},
      {{"blender", "", "x", "/USR/BIN/BLENDER"}, std::nullopt},  // paths keep their case
      {{"kitty", "", "x", ""}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchFocusRule(rules, c.window), c.rule) << c.window.appId << " " << c.window.title;
  }
  // No rule matches this window, so the result is empty until a fallback is set.
  FocusedWindow other{"kitty", "", "", ""};
  EXPECT_EQ(ProfileForWindow(rules, other), std::nullopt);
  rules.fallback = 1;
  EXPECT_EQ(ProfileForWindow(rules, other), 1);
  // Without a rule the feature is off, fallback or not.
  rules.rules.clear();
  EXPECT_EQ(ProfileForWindow(rules, other), std::nullopt);
}

TEST(FocusRulesFile, SavedAndLoadedFromTheSettingsFolder) {
  keysmith::testing::ScratchDir dir;
  const auto file = FocusRulesFile(dir / "settings");
  // Loading before the first save reports a missing file through exists.
  EXPECT_FALSE(LoadFocusRules(file).exists);
  FocusRules rules;
  // The space in "a b" makes the writer quote or otherwise protect the value; written bare, it
  // would split into two words on loading.
  rules.rules = {{"a b", "t", "/x", 1}};
  rules.fallback = 2;
  ASSERT_TRUE(SaveFocusRules(file, rules));
  const LoadedFocusRules loaded = LoadFocusRules(file);
  EXPECT_TRUE(loaded.exists);
  EXPECT_TRUE(loaded.parsed.errors.empty());
  EXPECT_EQ(loaded.parsed.rules, rules);
  // A folder where the file should be is reported, not taken as an empty rule list.
  std::filesystem::remove(file);
  // The file has to be removed first, since a folder cannot be created under a name already taken
  // by a file.
  std::filesystem::create_directories(file);
  EXPECT_FALSE(LoadFocusRules(file).readError.empty());
}

}  // namespace
