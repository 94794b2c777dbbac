/*
 * Drives the firmware update dialog through its command handler, with the keyboard, the launcher
 * and the user interface taken from EditorTest. Choose answers the file question, and kUpdate then
 * asks for confirmation, puts the keyboard into boot mode and starts the chosen program, in that
 * order. The refusals are told apart by how far along this path they got, which shows in the
 * messages, the boot mode and the launcher's record. The backup command is checked against the
 * file that ExportProfile writes.
 */
#include "app/editors/update_dialog.h"

#include <gtest/gtest.h>

#include "app/editor_fixture.h"
#include "app/link/profile_flows.h"
#include "support/keyboard_test_helpers.h"

namespace keysmith::test {
namespace {

namespace ud = app::udctl;

class UpdateDialogTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    std::filesystem::create_directories(package);
    testing::ScratchDir::Write(program, "#!/bin/sh\n");
    dialog.Open();
    // Frames sent while the dialog was being opened are dropped, so a test sees only what its own
    // commands send.
    keyboard.ClearRecorded();
    keyboard.SetRecording(true);
  }
  bool InBootMode() {
    bool boot = false;
    keyboard.WithFirmware([&](emu::Firmware& f) { boot = f.inBootMode(); });
    return boot;
  }
  // The answer is queued before the command because the dialog asks for the file while it handles
  // kOpen. An empty optional stands for a file question that was cancelled.
  void Choose(std::optional<std::filesystem::path> file) {
    ui.files.push_back(std::move(file));
    dialog.OnCommand(ud::kOpen);
  }

  std::filesystem::path package = dir / "Package";
  // The initialisers build on each other: the program's path and the dialog both use package, so
  // package must stay declared before them.
  std::filesystem::path program = package / "flash-k7";
  app::UpdateDialog dialog{ui, app::UpdateDialogEnv{host.appState, texts, preferences, launcher, package}};
};

TEST_F(UpdateDialogTest, UpdateRefusals) {
  struct Case {
    const char* what;
    std::optional<std::filesystem::path> chosen;
    bool unplugged;
    bool startSucceeds;
    std::vector<std::string> messages;
    bool bootMode;
    // Whether the launcher was asked at all. A start that fails is recorded too, so the last row
    // expects true here although the program does not run.
    bool started;
  };
  const Case cases[] = {
      {"nothing chosen", std::nullopt, false, true, {"UPDATE_NO_FILE"}, false, false},
      {"a file that is gone", std::filesystem::path("/nonexistent/flash"), false, true, {"UPDATE_NO_FILE"}, false, false},
      {"keyboard unplugged", program, true, true, {"UPDATE_BOOT_CONFIRM", "UPDATE_NO_BOOT"}, false, false},
      {"program does not start", program, false, false, {"UPDATE_BOOT_CONFIRM", "UPDATE_NO_START"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A row can leave the keyboard unplugged or in boot mode, so each one begins by plugging it
    // in, leaving boot mode and connecting the link again. The records are cleared only after
    // that, which keeps the reconnection's own frames out of the check that nothing was sent.
    keyboard.Replug();
    keyboard.WithFirmware([](emu::Firmware& f) { f.LeaveBootMode(); });
    ASSERT_TRUE(device::ConnectKeyboardLink().has_value());
    keyboard.ClearRecorded();
    ui.messageKeys.clear();
    launcher.started.clear();
    launcher.startSucceeds = c.startSucceeds;
    // The question is answered yes in each row, so a refusal never comes from the answer itself.
    ui.answers["UPDATE_BOOT_CONFIRM"] = app::MessageAnswer::yes;
    Choose(c.chosen);
    // Unplugging comes after the choice, so the program is accepted and confirmed and the update
    // fails only at the step into boot mode.
    if (c.unplugged) keyboard.Unplug();
    dialog.OnCommand(ud::kUpdate);
    EXPECT_EQ(ui.messageKeys, c.messages);
    EXPECT_EQ(InBootMode(), c.bootMode);
    EXPECT_EQ(!launcher.started.empty(), c.started);
    // A single message means that the update stopped before the confirmation, and so before the
    // keyboard was involved.
    if (c.messages.size() == 1) {
      EXPECT_TRUE(keyboard.recorded().empty());  // nothing was sent
    }
    EXPECT_EQ(ui.closed, 0);
  }
  EXPECT_EQ(ui.messageTexts.back(), "无法执行更新文件! ");
  EXPECT_EQ(dialog.programPath(), "");  // a failed start still forgets the program
}

TEST_F(UpdateDialogTest, AConfirmedUpdateEntersBootModeAndStartsTheProgram) {
  Choose(program);
  EXPECT_EQ(ui.Text(ud::kProgramPath), program.string());
  EXPECT_EQ(ui.fileRequests.back().folder, package);
  dialog.OnCommand(ud::kUpdate);  // the question is answered No
  EXPECT_FALSE(InBootMode());
  ui.answers["UPDATE_BOOT_CONFIRM"] = app::MessageAnswer::yes;
  // The program is not chosen again, so this also shows that answering No keeps the earlier
  // choice.
  dialog.OnCommand(ud::kUpdate);
  EXPECT_TRUE(InBootMode());
  ASSERT_EQ(launcher.started.size(), 1u);
  EXPECT_EQ(launcher.started[0].first, program);
  EXPECT_EQ(launcher.started[0].second, package);  // it runs in the package folder
  EXPECT_EQ(ui.closed, 1);
  EXPECT_EQ(dialog.programPath(), "");
}

TEST_F(UpdateDialogTest, TheChosenProgramIsKeptUntilCancelled) {
  Choose(program);
  // A second dialog over the same application state, with no choice made in it: the path it shows
  // was kept outside the first dialog object.
  app::UpdateDialog later{ui, app::UpdateDialogEnv{host.appState, texts, preferences, launcher, package}};
  later.Open();
  EXPECT_EQ(ui.Text(ud::kProgramPath), program.string());
  later.OnCommand(ud::kCancelUpdate);
  EXPECT_EQ(later.programPath(), "");
  EXPECT_EQ(ui.closed, 1);
}

TEST_F(UpdateDialogTest, BackupWritesTheSameFileAsTheMainWindowsBackup) {
  {
    std::lock_guard edit(config().EditLock());
    config().Editing().macros = {MakeMacro(1, u"saved", 4)};
  }
  // The macro and this assignment give the backup some content, so that equal files mean more than
  // two empty profiles.
  ASSERT_TRUE(model::StoreAssignment(config(), 1, 0x10, model::AssignmentType::SingleKey, 0, 0x030));
  ui.files.push_back(dir / "backup.kbx");
  dialog.OnCommand(ud::kBackup);
  ASSERT_TRUE(app::ExportProfile(host.appState, dir / "reference.kbx"));
  EXPECT_EQ(testing::ScratchDir::Read(dir / "backup.kbx"),
            testing::ScratchDir::Read(dir / "reference.kbx"));
  // The folder does not exist, so the file cannot be written and the failure message follows.
  ui.files.push_back(dir / "missing-folder" / "backup.kbx");
  dialog.OnCommand(ud::kBackup);
  dialog.OnCommand(ud::kBackup);  // cancelled: nothing happens
  EXPECT_EQ(ui.messageTexts, (std::vector<std::string>{"备份成功!", "备份失败,请重新备份!"}));
}

}  // namespace
}  // namespace keysmith::test
