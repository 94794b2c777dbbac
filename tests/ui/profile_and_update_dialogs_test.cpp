/*
 * Drives the profile manager and update dialogs as real Qt widgets, found by control id and
 * clicked, then checks the widgets, the keyboard's active profile and the stored preferences. The
 * first two tests build one dialog each, replace its message box and file chooser through Answer,
 * and only then call Prepare and show. The last test goes through EditorDialogs instead, using the
 * callbacks it hands to the main window.
 */
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "app/editor_fixture.h"
#include "ui/editor_dialogs.h"
#include "ui/profile_manager_dialog.h"
#include "ui/update_dialog_window.h"
#include "test_paths.h"

namespace keysmith::test {
namespace {

namespace pm = app::pmctl;
// The build tree, where the build draws the skin the windows are made of.
const std::filesystem::path kProgramFolder{KEYSMITH_BINARY_DIR};
namespace ud = app::udctl;

class DialogWindowsTest : public EditorTest {
 protected:
  // A template because the two dialogs only need to have the same view() callbacks. The lambdas
  // capture the fixture, so a dialog must not outlive the test body. Each message is recorded and
  // answered with ok, whichever buttons were offered, so no modal box waits for a person.
  template <typename D>
  void Answer(D& dialog) {
    dialog.view().messageBox = [this](std::string_view key, std::string_view text,
                                      app::MessageButtons) {
      ui.messageKeys.emplace_back(key);
      ui.messageTexts.emplace_back(text);
      return app::MessageAnswer::ok;
    };
    dialog.view().fileDialog = [this](const app::FileDialogRequest& r) { return ui.AskFile(r); };
  }
  platform::UserPaths user{dir / "data", dir / "config"};
};

TEST_F(DialogWindowsTest, TheProfileListFollowsTheKeyboardAndItsCheckBoxesSwitchIt) {
  // Set before Prepare, which fills the list: profile 2 is why row 2 starts out checked.
  SetKeyboardProfile(2);
  ui::ProfileManagerDialog dialog(app::ProfileManagerEnv{texts, preferences, host, user, {}},
                                  kProgramFolder);
  Answer(dialog);
  dialog.Prepare();
  dialog.show();
  auto* list = qobject_cast<QTableWidget*>(dialog.control(pm::kList));
  ASSERT_EQ(list->rowCount(), 3);
  EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("$Profile0"));
  EXPECT_EQ(list->item(2, 0)->checkState(), Qt::Checked);
  EXPECT_FALSE(dialog.control(pm::kApply)->isEnabled());
  // Checking row 0 must uncheck row 2, since one profile is active at a time, and the change
  // enables Apply.
  list->item(0, 0)->setCheckState(Qt::Checked);  // as a click on the check box does
  EXPECT_EQ(list->item(2, 0)->checkState(), Qt::Unchecked);
  EXPECT_TRUE(dialog.control(pm::kApply)->isEnabled());
  QTest::mouseClick(dialog.control(pm::kOk), Qt::LeftButton);
  EXPECT_EQ(ActiveProfileOnKeyboard(), 0);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(preferences.GetProfileString("PROFILES", "PROFILE00", ""), "3");
}

TEST_F(DialogWindowsTest, TheUpdateButtonsSayWhatWentWrong) {
  ui::UpdateDialogWindow dialog(
      app::UpdateDialogEnv{host.appState, texts, preferences, launcher, dir / "Package"},
      kProgramFolder);
  Answer(dialog);
  dialog.Prepare();
  dialog.show();
  // No program file has been chosen yet, so the click yields exactly one message.
  QTest::mouseClick(dialog.control(ud::kUpdate), Qt::LeftButton);
  EXPECT_EQ(ui.messageTexts, std::vector<std::string>{"请选择正确的更新文件! "});
  // The chooser is asked during the click, so its answer has to be queued first.
  ui.files.push_back(dir / "backup.kbx");
  QTest::mouseClick(dialog.control(ud::kBackup), Qt::LeftButton);
  EXPECT_EQ(ui.messageTexts.back(), "备份成功!");
  ui.files.push_back(dir / "flash");
  QTest::mouseClick(dialog.control(ud::kOpen), Qt::LeftButton);
  EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.control(ud::kProgramPath))->text().toStdString(),
            (dir / "flash").string());
  QTest::mouseClick(dialog.control(ud::kCancelUpdate), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  // Cancelling also forgets the path that Open put in the field.
  EXPECT_EQ(dialog.dialog().programPath(), "");
}

}  // namespace
}  // namespace keysmith::test

namespace keysmith::test {
namespace {

TEST_F(DialogWindowsTest, TheMainWindowsShellReachesTheEditors) {
  SetKeyboardProfile(1);
  ui::EditorDialogs editors(ui::EditorDialogsEnv{host.appState, host, texts, preferences, user,
                                                 platform::ProgramPaths{kProgramFolder}},
                            nullptr);
  RecordingView mainView;
  const app::WindowShell shell = editors.DialogShell(mainView);
  shell.refreshProfileCaption();
  EXPECT_EQ(mainView.Text(app::kProfilesButton), "$Profile0");
  EXPECT_EQ(mainView.Tooltip(app::kProfilesButton), "Active: $Profile0");
  editors.profileManager().Prepare();
  // The keyboard was set to profile 1, so a checked row 2 can only come from this call.
  shell.profileManagerFollows(2);
  EXPECT_EQ(editors.profileManager().manager().checkedRow(), 2);
  editors.profileManager().show();
  editors.CloseAll();  // the keyboard went away: the open manager is cancelled
  EXPECT_FALSE(editors.profileManager().manager().isOpen());
  EXPECT_FALSE(editors.profileManager().isVisible());
}

}  // namespace
}  // namespace keysmith::test
