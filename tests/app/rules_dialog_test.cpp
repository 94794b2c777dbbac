// The rules dialog over a recording view: every change lands in rules.conf at once (read back
// with the file's own parser), rules come from the open windows or are typed in, and a damaged
// file is never written back.
#include <gtest/gtest.h>

#include "app/editors/rules_dialog.h"
#include "model/text_lookup.h"
#include "platform/file_io.h"
#include "support/recording_dialog_view.h"
#include "support/scratch_dir.h"

namespace keysmith::app {
namespace {

namespace rc = rulesctl;

class RulesDialogTest : public ::testing::Test {
 protected:
  RulesDialogTest() {
    texts.Set(model::kTextSection, "PROFILE_1", "P1");
    texts.Set(model::kTextSection, "PROFILE_2", "P2");
    texts.Set(model::kTextSection, "PROFILE_3", "P3");
    texts.Set(model::kTextSection, "RULES_STATUS", "%s|%s|%s|%s");
    texts.Set(model::kTextSection, "RULES_IN_FORCE", "rule %u: %s");
    texts.Set(model::kTextSection, "RULES_DAMAGED", "%s:%s");
  }

  RulesDialogEnv Env() {
    return {texts, file, [this] { return windows; }, [this] { return status; }};
  }

  // What the file holds now, as the follower would read it.
  storage::FocusRules OnDisk() const {
    const auto loaded = storage::LoadFocusRules(file);
    EXPECT_TRUE(loaded.parsed.errors.empty());
    return loaded.parsed.rules;
  }

  testing::ScratchDir dir;
  std::filesystem::path file = dir / "config" / "rules.conf";
  model::MapTextLookup texts;
  std::vector<storage::FocusedWindow> windows;
  FocusFollowerStatus status;
  test::RecordingDialogView view;
};

TEST_F(RulesDialogTest, ARuleFromAnOpenWindowIsWrittenAtOnce) {
  windows = {{"firefox", "Navigator", "Start page", "/usr/lib/firefox/firefox"},
             {"Steam", "steam", "Steam", "/usr/bin/steam"}};
  RulesDialog dialog(view, Env());
  dialog.Open();
  EXPECT_EQ(view.lists[rc::kWindows].size(), 2u);
  EXPECT_FALSE(view.Is(view.enabled, rc::kAdd));  // nothing to add yet
  dialog.OnWindowChosen(1);
  EXPECT_EQ(view.Text(rc::kApp), "Steam");
  dialog.OnProfileChosen(2);
  dialog.OnCommand(rc::kAdd);
  const storage::FocusRules expected{{{"Steam", "", "", 2}}, std::nullopt, false};
  EXPECT_EQ(OnDisk(), expected);
  ASSERT_EQ(view.Table(rc::kRules).size(), 1u);
  EXPECT_EQ(view.Table(rc::kRules)[0][0], "Steam");
  EXPECT_EQ(view.Table(rc::kRules)[0][3], "P3");
}

TEST_F(RulesDialogTest, WithoutAListOfWindowsTheApplicationIsTypedIn) {
  RulesDialog dialog(view, Env());
  dialog.Open();
  EXPECT_FALSE(view.Is(view.enabled, rc::kWindows));
  dialog.OnTextChanged(rc::kApp, "steam_app_*");
  dialog.OnTextChanged(rc::kTitle, "*Elden Ring*");
  dialog.OnCommand(rc::kAdd);
  const storage::FocusRules expected{{{"steam_app_*", "*Elden Ring*", "", 0}}, std::nullopt, false};
  EXPECT_EQ(OnDisk(), expected);
}

// Move up, move down and delete on the selected row, and the fallback; the selection follows
// the moved rule.
TEST_F(RulesDialogTest, ReorderDeleteAndFallback) {
  const storage::FocusRule a{"a", "", "", 0}, b{"b", "", "", 1}, c{"c", "", "", 2};
  ASSERT_TRUE(storage::SaveFocusRules(file, {{a, b, c}, std::nullopt, true}));
  RulesDialog dialog(view, Env());
  dialog.Open();
  struct Step {
    int select;
    ControlId command;
    std::vector<storage::FocusRule> after;
    int selected;
  };
  const Step steps[] = {
      {2, rc::kUp, {a, c, b}, 1},   {1, rc::kUp, {c, a, b}, 0},   {0, rc::kUp, {c, a, b}, 0},
      {0, rc::kDown, {a, c, b}, 1}, {2, rc::kDown, {a, c, b}, 2}, {0, rc::kDelete, {c, b}, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.select << " " << s.command);
    view.tableSelection[rc::kRules] = s.select;  // the user's click
    dialog.OnRuleSelected(s.select);
    dialog.OnCommand(s.command);
    EXPECT_EQ(OnDisk().rules, s.after);
    EXPECT_EQ(view.tableSelection[rc::kRules], s.selected);
  }
  dialog.OnFallbackChosen(2);
  EXPECT_EQ(OnDisk().fallback, 1);
  EXPECT_TRUE(OnDisk().darkWhenLocked);  // what the dialog does not show stays as it was
  dialog.OnFallbackChosen(0);
  EXPECT_EQ(OnDisk().fallback, std::nullopt);
}

TEST_F(RulesDialogTest, TheStatusLineNamesTheRuleInForce) {
  ASSERT_TRUE(storage::SaveFocusRules(file, {{{"x", "", "", 0}, {"firefox", "", "", 1}}, {}, false}));
  status.source = "X11";
  status.window = storage::FocusedWindow{"firefox", "Navigator", "t", ""};
  status.rule = 1;
  status.wanted = 1;
  status.why = "profile 1 is active";
  RulesDialog dialog(view, Env());
  dialog.Open();
  EXPECT_EQ(view.Text(rc::kStatus), "X11|firefox|rule 2: P2|profile 1 is active");
  status.rule.reset();
  status.why = "no rule matches";
  dialog.RefreshStatus();
  EXPECT_EQ(view.Text(rc::kStatus).find("rule 2"), std::string::npos);
}

// A damaged file is named and not written back: its damaged lines would be lost.
TEST_F(RulesDialogTest, ADamagedFileIsNotWrittenBack) {
  const std::string damaged = "rule app=a profile=7\nrule app=b profile=1\n";
  std::filesystem::create_directories(file.parent_path());
  testing::ScratchDir::Write(file, damaged);
  RulesDialog dialog(view, Env());
  dialog.Open();
  EXPECT_NE(view.Text(rc::kStatus).find(file.string() + ":1:"), std::string::npos)
      << view.Text(rc::kStatus);
  EXPECT_FALSE(view.Is(view.enabled, rc::kAdd));
  dialog.OnTextChanged(rc::kApp, "c");
  dialog.OnCommand(rc::kAdd);
  dialog.OnFallbackChosen(1);
  EXPECT_EQ(platform::ReadWholeFile(file, 1 << 16), damaged);
}

}  // namespace
}  // namespace keysmith::app
