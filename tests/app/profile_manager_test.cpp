/*
 * Drives the profile manager dialog against a recording UI and a fake host, then compares what the
 * dialog shows with what reached the keyboard, the preferences and the host's call log. Row
 * checks, added files and deletions live in the dialog's own rows. Apply or OK carries a checked
 * on-board row to the keyboard, while Cancel leaves the keyboard as it was. The order of host
 * calls matters where key edits are pending, so that test compares the whole log rather than
 * looking for single entries.
 */
#include "app/editors/profile_manager.h"

#include <gtest/gtest.h>

#include "app/editor_fixture.h"
#include "storage/profile_file.h"

namespace keysmith::test {
namespace {

namespace pm = app::pmctl;

class ProfileManagerTest : public EditorTest {
 protected:
  // Declared before the manager because the manager's environment takes it during construction;
  // members are initialised in declaration order.
  platform::UserPaths user{dir / "data", dir / "config"};
  app::ProfileManager manager{
      ui, app::ProfileManagerEnv{texts, preferences, host, user, dir / "no-template"}};
};

TEST_F(ProfileManagerTest, OpensWithTheThreeProfilesAndTheActiveOneChecked) {
  SetKeyboardProfile(2);
  manager.Open();
  const std::string folder = user.dataFolder.string() + "/";
  // The three on-board profiles show the same name and folder, so only the row index tells them
  // apart: row 2 is profile 2.
  const std::vector<app::TableRow> expected(3, app::TableRow{"", "$Profile0", folder});
  EXPECT_EQ(ui.Table(pm::kList), expected);
  EXPECT_EQ(ui.CheckedRows(pm::kList), std::vector<int>{2});
  EXPECT_FALSE(ui.Is(ui.enabled, pm::kApply));
  EXPECT_TRUE(manager.isOpen());
}

TEST_F(ProfileManagerTest, ChecksAreSingleAndCancelLeavesTheKeyboardAlone) {
  SetKeyboardProfile(0);
  manager.Open();
  // Row 0 was checked by Open from the keyboard's profile. Checking row 1 has to clear it, and
  // this difference from the opening state is what enables Apply.
  manager.OnRowChecked(1, true);
  EXPECT_EQ(ui.CheckedRows(pm::kList), std::vector<int>{1});
  EXPECT_TRUE(ui.Is(ui.enabled, pm::kApply));
  manager.OnCommand(pm::kCancel);
  EXPECT_FALSE(manager.isOpen());
  EXPECT_EQ(ui.closed, 1);
  EXPECT_EQ(ActiveProfileOnKeyboard(), 0);
  EXPECT_FALSE(host.Called("load-working"));
}

TEST_F(ProfileManagerTest, AddLoadAndDeleteRows) {
  manager.Open();
  // The queue holds the answers to coming file questions, one per question. It is filled before
  // the command because the answer is taken inside OnCommand; an empty queue counts as a cancelled
  // question.
  ui.files.push_back(dir / "mine" / "Gaming.kbx");
  std::filesystem::create_directories(dir / "mine");
  manager.OnCommand(pm::kAdd);
  EXPECT_TRUE(std::filesystem::exists(dir / "mine" / "Gaming.kbx"));  // a new, empty profile file
  ASSERT_FALSE(ui.fileRequests.empty());
  EXPECT_EQ(ui.fileRequests[0].defaultExtension, "kbx");
  // The text is put straight after the data folder's name: "/New profile" lands inside it.
  EXPECT_EQ(ui.fileRequests[0].folder, user.dataFolder);
  EXPECT_EQ(ui.fileRequests[0].fileName, "New profile");
  ui.files.push_back(dir / "other" / "Work.kbx");
  manager.OnCommand(pm::kLoad);
  EXPECT_FALSE(std::filesystem::exists(dir / "other"));  // loading names a file, makes none
  manager.OnCommand(pm::kLoad);  // cancelled: nothing changes
  // Three on-board rows plus Gaming and Work make five. The check is fatal because the next lines
  // index rows 3 and 4.
  ASSERT_EQ(manager.rows().size(), 5u);
  EXPECT_EQ(manager.rows()[3].name, "Gaming");
  EXPECT_EQ(manager.rows()[4].FullPath(), (dir / "other" / "Work.kbx").string());

  manager.OnRowSelected(4);
  manager.OnCommand(pm::kDelete);  // the last row: the one before it is selected
  EXPECT_EQ(manager.rows().size(), 4u);
  EXPECT_EQ(manager.selectedRow(), 3);
  // Four rows remain. Deleting row 1 keeps the selection index at 1, where the former row 2 now
  // stands.
  manager.OnRowSelected(1);
  manager.OnCommand(pm::kDelete);  // the row after it moves up into the selection
  EXPECT_EQ(manager.selectedRow(), 1);
  EXPECT_EQ(manager.rows()[1].name, "$Profile0");
  EXPECT_EQ(manager.rows().size(), 3u);
}

TEST_F(ProfileManagerTest, ApplyWritesTheListAndSwitchesTheKeyboard) {
  SetKeyboardProfile(0);
  manager.Open();
  ui.files.push_back(dir / "Extra.kbx");
  manager.OnCommand(pm::kLoad);
  manager.OnRowChecked(1, true);
  manager.OnCommand(pm::kApply);
  EXPECT_EQ(ActiveProfileOnKeyboard(), 1);
  EXPECT_TRUE(ui.messageKeys.empty());  // nothing pending, nothing to ask
  // PROFILE00 holds the row count and the paths follow from PROFILE01, so row n is stored under
  // number n + 1: the added file in row 3 lands in PROFILE04.
  EXPECT_EQ(preferences.GetProfileString("PROFILES", "PROFILE00", ""), "4");
  const std::string working = (user.dataFolder / "$Profile0.kbx").string();
  for (const char* key : {"PROFILE01", "PROFILE02", "PROFILE03"})
    EXPECT_EQ(preferences.GetProfileString("PROFILES", key, ""), working);
  EXPECT_EQ(preferences.GetProfileString("PROFILES", "PROFILE04", ""), (dir / "Extra.kbx").string());
  EXPECT_TRUE(host.Called("load-working"));
  EXPECT_TRUE(host.Called("caption"));
  EXPECT_FALSE(host.pending);
  // Apply keeps the dialog open and goes back to disabled, since the checked row and the keyboard
  // agree again.
  EXPECT_FALSE(ui.Is(ui.enabled, pm::kApply));

  // A checked file row names no on-board profile: the keyboard keeps the one it has.
  manager.OnRowChecked(3, true);
  manager.OnCommand(pm::kOk);
  EXPECT_EQ(ActiveProfileOnKeyboard(), 1);
  EXPECT_FALSE(manager.isOpen());
}

// The switch reads the keys from the keyboard again: key edits not yet applied are applied or
// discarded as the user answers first, and an apply that does not land keeps them and the profile.
TEST_F(ProfileManagerTest, PendingKeyEditsAreAskedAboutBeforeTheSwitch) {
  using app::MessageAnswer;
  // The new profile is made active before the working data is loaded, because the load reads from
  // the profile then in force. The pending mark is cleared after that load.
  const std::vector<std::string> switched{"set-active 1", "load-working", "caption", "pending 0",
                                          "show-active"};
  // Takes its list by value and appends the switch to it, so a case spells out only the calls
  // expected before the switch.
  const auto then = [&](std::vector<std::string> first) {
    first.insert(first.end(), switched.begin(), switched.end());
    return first;
  };
  // Yes applies and then switches; no clears the mark, reloads and then switches. When the apply
  // does not land, the log ends after "apply" and the keyboard stays on profile 0.
  const struct {
    MessageAnswer answer;
    bool applyLands;
    std::vector<std::string> calls;
    int profileAfter;
  } cases[] = {
      {MessageAnswer::yes, true, then({"apply"}), 1},
      {MessageAnswer::no, true, then({"pending 0", "reload"}), 1},
      {MessageAnswer::yes, false, {"apply"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer == MessageAnswer::yes ? (c.applyLands ? "yes" : "yes, not landed") : "no");
    SetKeyboardProfile(0);
    host.pending = true;
    host.applyLands = c.applyLands;
    ui.answers["PROFILE_SELECT_PROMPT"] = c.answer;
    // The dialog, UI and host are shared by the three rounds, so what an earlier round logged has
    // to go first.
    ui.messageKeys.clear();
    manager.Open();
    manager.OnRowChecked(1, true);
    // Cleared after Open and the row check, so the comparison covers just the calls made by OK.
    host.calls.clear();
    manager.OnCommand(pm::kOk);
    EXPECT_EQ(ui.messageKeys, std::vector<std::string>{"PROFILE_SELECT_PROMPT"});
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(ActiveProfileOnKeyboard(), c.profileAfter);
    // Edits stay pending only in the round whose apply fails; the "no" round has applyLands set to
    // true, which gives false here as well.
    EXPECT_EQ(host.pending, !c.applyLands);
    EXPECT_FALSE(manager.isOpen());
  }
}

TEST_F(ProfileManagerTest, FollowsAProfileSelectedElsewhere) {
  manager.Follow(2);  // closed: nothing to show
  EXPECT_TRUE(ui.CheckedRows(pm::kList).empty());
  SetKeyboardProfile(0);
  manager.Open();
  manager.OnRowChecked(2, true);
  // A switch made elsewhere replaces the unapplied check on row 2, and with nothing left to apply
  // the button is disabled.
  manager.Follow(1);
  EXPECT_EQ(ui.CheckedRows(pm::kList), std::vector<int>{1});
  EXPECT_FALSE(ui.Is(ui.enabled, pm::kApply));
}

TEST_F(ProfileManagerTest, TheProfilesButtonNamesTheActiveProfile) {
  struct Case {
    int profile;
    std::string text;
  };
  // -1 gives the default text, 0 to 2 give the on-board name, and 3, one past the last profile,
  // gives an empty text while the tooltip keeps its prefix.
  for (const Case& c : {Case{-1, "<Default>"}, Case{0, "$Profile0"}, Case{2, "$Profile0"},
                        Case{3, ""}}) {
    RecordingView view;
    app::RefreshProfileCaption(view, texts, c.profile, user);
    EXPECT_EQ(view.Text(app::kProfilesButton), c.text) << c.profile;
    EXPECT_EQ(view.Tooltip(app::kProfilesButton), "Active: " + c.text);
  }
}

}  // namespace
}  // namespace keysmith::test
