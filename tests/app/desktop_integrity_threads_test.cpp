// The desktop program's ways to the keyboard that keysmithctl shares: a profile switch that
// applies a pending macro deletion first writes every profile whose keys moved, and a restore
// that the working profile file cannot take says so and changes nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/desktop_fixture.h"
#include "app/link/active_profile.h"
#include "app/link/profile_flows.h"
#include "model/key_button_table.h"
#include "model/macro_list.h"
#include "model/profiles.h"
#include "storage/profile_file.h"
#include "support/keyboard_test_helpers.h"

namespace keysmith::app {
namespace {

using model::AssignmentType;

constexpr std::size_t kSlotF = 0x21, kSlotG = 0x22;

class DesktopIntegrityTest : public DesktopTest {
 protected:
  // Macros one, two, three; F of profile 1 and G of profile 2 play three.
  static model::ConfigurationCopy ThreeMacros() {
    model::ConfigurationCopy copy;
    copy.macros = {test::MakeMacro(1, u"one", 2), test::MakeMacro(2, u"two", 2),
                   test::MakeMacro(3, u"three", 2)};
    model::BlockOf(copy.assignments, 1)[kSlotF] = {AssignmentType::PlayMacro, 1, 3, 0, 0};
    model::BlockOf(copy.assignments, 2)[kSlotG] = {AssignmentType::PlayMacro, 1, 3, 0, 0};
    return copy;
  }
  model::ConfigurationCopy Editing() {
    std::lock_guard edit(state.configuration.EditLock());
    return state.configuration.Editing();
  }
  std::vector<std::uint8_t> Memory() {
    std::vector<std::uint8_t> bytes;
    kb.WithFirmware([&](emu::Firmware& f) {
      bytes.assign(f.keyTables().begin(), f.keyTables().end());
      bytes.insert(bytes.end(), f.macroSpace().begin(), f.macroSpace().end());
      bytes.push_back(f.activeProfile());
    });
    return bytes;
  }
  std::filesystem::path Working() const {
    return platform::UserPaths{dir / "data", dir / "config"}.WorkingProfileFile();
  }
};

TEST_F(DesktopIntegrityTest, AProfileSwitchThatAppliesAMacroDeletionWritesEveryProfile) {
  test::LoadKeyboardConfiguration(kb, ThreeMacros());
  StartDesktop();
  // The key editor's OK after macro two was deleted.
  {
    auto list = Editing().macros;
    ASSERT_EQ(list.size(), 3u);
    list.erase(list.begin() + 1);
    ASSERT_TRUE(model::CommitMacroList(state.configuration, list).committed);
  }
  desktop->core().apply().SetPendingChanges(true);
  view.ScriptAnswer("PROFILE_SELECT_PROMPT", MessageAnswer::yes);
  desktop->OnCommand(model::kProfileButtons[2]);
  ASSERT_TRUE(ui.RunUntil([&] { return GetActiveProfile(state) == 2 && !desktop->busy(); }));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(view.Enabled(cmd::kApply), false);
  EXPECT_EQ(test::KeyboardDifferences(kb, Editing()), std::vector<std::string>{});
}

// A folder where the working profile file should be: the window says so, naming it, and neither
// the keyboard, nor the file, nor the editing copy changes; the pending edit stays pending.
TEST_F(DesktopIntegrityTest, ARestoreThatCannotStoreTheWorkingProfileChangesNothing) {
  texts.Set(model::kTextSection, std::string(kWorkingProfileNotStoredKey), "Cannot write %s");
  test::LoadKeyboardConfiguration(kb, ThreeMacros());
  StartDesktop();
  const auto backup = dir / "backup.kbx";
  {
    model::ConfigurationCopy other;
    other.macros = {test::MakeMacro(1, u"other", 4)};
    ASSERT_TRUE(storage::WriteProfileFile(backup, other));
  }
  MakePendingChange();
  const auto editing = Editing();
  const auto memory = Memory();
  std::filesystem::remove(Working());
  std::filesystem::create_directory(Working());
  std::string shown;
  view.onMessage = [&](const std::string& key) { shown += key + ";"; };
  view.menuChoice = cmd::kMenuRestoreBackup;
  view.fileAnswers = {backup.string()};
  view.ScriptAnswer("MAIN_RESTORE_CONFIRM", app::MessageAnswer::yes);
  desktop->OnCommand(cmd::kBackupMenu);
  ASSERT_TRUE(ui.RunUntil([&] { return !desktop->busy(); }));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(shown, "MAIN_RESTORE_CONFIRM;" + std::string(kWorkingProfileNotStoredKey) + ";");
  EXPECT_FALSE(Received(CommandCode::beginTransfer));
  EXPECT_EQ(Memory(), memory);
  EXPECT_TRUE(std::filesystem::is_directory(Working()));
  EXPECT_EQ(Editing(), editing);
  EXPECT_EQ(view.Enabled(cmd::kApply), true);
}

}  // namespace
}  // namespace keysmith::app
