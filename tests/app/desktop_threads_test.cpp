#include "app/desktop_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/link/active_profile.h"
#include "app/base/app_state.h"
#include "app/base/main_window_port.h"
#include "app/window/profile_panel.h"
#include "app/frame/single_instance.h"
#include "device/command_frame.h"
#include "emu/emulated_keyboard.h"
#include "model/configuration.h"
#include "model/key_button_table.h"
#include "model/key_id.h"
#include "model/lighting.h"
#include "model/profiles.h"
#include "model/text_lookup.h"
#include "support/keyboard_test_helpers.h"
#include "support/recording_view.h"
#include "support/scratch_dir.h"
#include "support/ui_queue.h"

namespace keysmith::app {
namespace {

TEST_F(DesktopTest, StartsHiddenInTheTrayAndOpensOnTheFirstConnection) {
  StartDesktop();
  EXPECT_EQ(view.caption(), "Keyboard");
  EXPECT_EQ(view.SliderRange(model::ctl::kBrightnessSlider), (std::pair{0, 5}));
  EXPECT_EQ(view.SliderRange(model::ctl::kSpeedSlider), (std::pair{0, 4}));
  EXPECT_EQ(view.Tooltip(cmd::kHelp), "Help");
  EXPECT_TRUE(tray.added);
  EXPECT_EQ(state.mainWindow.load(), &desktop->port());
  // The working profile was rebuilt off the UI thread behind the busy animation.
  const auto& log = view.log();
  const auto on = std::find(log.begin(), log.end(), "busy on");
  ASSERT_NE(on, log.end());
  EXPECT_NE(std::find(on, log.end(), "busy off"), log.end());
  EXPECT_EQ(view.Visible(kControlBusyIndicator), false);
  EXPECT_EQ(view.Enabled(cmd::kApply), false);
  EXPECT_FALSE(view.Tooltip(1058).empty());  // key A has its look
}

// The start shows the tray icon before anything the icon does not need: the window's state
// and the device threads come in the next task, and the window still opens on the first
// connection.
TEST_F(DesktopTest, TheStartShowsTheTrayIconFirstAndTheRestFollows) {
  kb.Register();
  desktop = std::make_unique<Desktop>(state, view, tray, texts, ui.Poster(), MakeSetup(),
                                      [this] { ++quits; });
  ASSERT_TRUE(desktop->Start({}));
  desktop->Initialise();
  EXPECT_FALSE(tray.added) << "nothing is done before the event loop runs";
  ASSERT_TRUE(ui.RunOne());
  EXPECT_TRUE(tray.added);
  EXPECT_EQ(tray.shown, kIconNoKeyboard);
  EXPECT_EQ(view.caption(), "");
  EXPECT_EQ(state.mainWindow.load(), nullptr) << "the device threads wait for the icon";
  ASSERT_TRUE(ui.RunOne());
  EXPECT_EQ(view.caption(), "Keyboard");
  EXPECT_EQ(view.WindowVisible(), false);
  EXPECT_EQ(state.mainWindow.load(), &desktop->port());
  ASSERT_TRUE(ui.RunUntil([&] {
    return tray.shown == kIconConnected && view.WindowVisible() == true && !desktop->busy();
  }));
  EXPECT_TRUE(Settle());
}

TEST_F(DesktopTest, OpenShowsTheWindowOnlyWithTheKeyboardThere) {
  StartDesktop(false);
  ASSERT_TRUE(tray.added);
  desktop->OnTrayClick(TrayClick::left);  // a single click does nothing
  EXPECT_TRUE(view.messagesShown().empty());
  desktop->OnTrayClick(TrayClick::leftDouble);
  desktop->port().PostOpen();
  ui.RunPending();
  EXPECT_EQ(view.messagesShown(),
            (std::vector<std::string>{"MAIN_NO_DEVICE_PROMPT", "MAIN_NO_DEVICE_PROMPT"}));
  EXPECT_EQ(view.messageCaptions(), (std::vector<std::string>{"", ""}));
  EXPECT_NE(view.WindowVisible(), true);

  state.reportedConnection = 1;
  desktop->OnTrayCommand(kTrayOpen);
  EXPECT_EQ(view.WindowVisible(), true);
}

TEST_F(DesktopTest, ApplyRunsOffTheUiThreadAndRefusesInputMeanwhile) {
  StartDesktop();
  MakePendingChange();
  desktop->OnCommand(cmd::kApply);
  // Back on the UI thread at once: busy, animated, taking no input.
  EXPECT_TRUE(desktop->busy());
  EXPECT_TRUE(view.busy());
  EXPECT_EQ(view.Visible(kControlBusyIndicator), true);
  desktop->OnTimer(kTimerApplyBusy);
  EXPECT_EQ(view.Picture(kControlBusyIndicator), "jdt2.bmp");
  ASSERT_TRUE(test::Eventually([&] { return Received(CommandCode::endTransfer); }, 30s));
  const size_t framesOfApply = FramesSoFar();
  desktop->OnCommand(model::kReportRateButtons[2]);  // refused: nothing is written
  desktop->OnSliderMoved(model::ctl::kBrightnessSlider, 1);
  desktop->OnTimer(kTimerRereadLighting);  // kept for later
  ASSERT_TRUE(Settle());
  const auto frames = test::FramesReceived(kb);
  ASSERT_GE(frames.size(), framesOfApply);
  for (size_t i = framesOfApply; i < frames.size(); ++i) {
    EXPECT_NE(frames[i].command, int(CommandCode::writeParameters));  // no refused input ran
  }
  EXPECT_TRUE(Received(CommandCode::writeKeyTable));
  EXPECT_EQ(view.Enabled(cmd::kApply), false);  // applied: nothing pending
  EXPECT_EQ(view.Visible(kControlBusyIndicator), false);
  EXPECT_FALSE(view.TimerRunning(kTimerApplyBusy));
  EXPECT_FALSE(view.busy());
  EXPECT_TRUE(Received(CommandCode::readParameters));  // the deferred re-read ran afterwards
}

TEST_F(DesktopTest, TheKeyboardFoundDuringAnApplyIsReadAfterIt) {
  StartDesktop();
  MakePendingChange();
  desktop->OnCommand(cmd::kApply);
  desktop->port().SendProfileChanged();
  ui.RunPending();
  EXPECT_TRUE(desktop->busy());
  ASSERT_TRUE(ui.RunUntil([&] { return !desktop->busy() && Received(CommandCode::readKeyTable); }));
  // The rebuild came after the apply's transfer.
  const auto frames = test::FramesReceived(kb);
  const auto end = std::find_if(frames.begin(), frames.end(), [](const test::ReceivedFrame& f) {
    return f.command == int(CommandCode::endTransfer);
  });
  const auto read = std::find_if(frames.begin(), frames.end(), [](const test::ReceivedFrame& f) {
    return f.command == int(CommandCode::readKeyTable);
  });
  EXPECT_LT(end - frames.begin(), read - frames.begin());
}

TEST_F(DesktopTest, UnpluggingHidesTheWindowAndShowsTheNoKeyboardIcon) {
  StartDesktop();
  kb.Unplug();
  ASSERT_TRUE(ui.RunUntil([&] { return tray.shown == kIconNoKeyboard; }));
  EXPECT_EQ(view.WindowVisible(), false);
  EXPECT_TRUE(view.Logged("close-dialogs"));
  kb.Replug();
  ASSERT_TRUE(ui.RunUntil([&] { return tray.shown == kIconConnected && !desktop->busy(); }));
}

// The update command (sent by another start through the port, or the window's own) goes from
// the main window to the host, whose shell opens the update and backup dialog; it is no backup
// command: no file is asked for and nothing reaches the keyboard.
TEST_F(DesktopTest, TheUpdateCommandReachesTheShellsUpdateDialog) {
  StartDesktop();
  desktop->port().PostCommand(kCommandUpdateDialog);
  ASSERT_TRUE(ui.RunUntil([&] { return updateDialogs == 1; }));
  desktop->OnCommand(kCommandUpdateDialog);
  EXPECT_EQ(updateDialogs, 2);
  EXPECT_FALSE(view.Logged("choose restore"));
  EXPECT_FALSE(view.Logged("choose backup"));
  EXPECT_EQ(FramesSoFar(), 0u);
}

TEST_F(DesktopTest, BackupAndRestoreAskForAFileAndTheRestoreRunsOffTheUiThread) {
  StartDesktop();
  MakePendingChange();
  const auto saved = dir / "saved.kbx";
  const auto damaged = dir / "damaged.kbx";
  testing::ScratchDir::Write(damaged, "not a profile file");
  struct Step {
    int menu;
    std::optional<std::string> file;
    bool keyboardRefuses;
    bool keyboardWritten;
    bool pendingAfter;
  };
  const Step steps[] = {
      {cmd::kMenuWriteBackup, std::nullopt, false, false, true},    // cancelled: no file
      {cmd::kMenuWriteBackup, saved.string(), false, false, true},  // written, nothing applied
      {cmd::kMenuRestoreBackup, std::nullopt, false, false, true},  // cancelled
      {cmd::kMenuRestoreBackup, damaged.string(), false, false, true},  // refused file
      {cmd::kMenuRestoreBackup, saved.string(), true, true, true},   // did not land: kept
      {cmd::kMenuRestoreBackup, saved.string(), false, true, false},  // all three written
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.menu);
    kb.ClearRecorded();
    kb.RefuseCommand(CommandCode::writeKeyTable,
                     step.keyboardRefuses ? std::optional<std::uint8_t>(0xFF) : std::nullopt);
    view.menuChoice = step.menu;
    view.fileAnswers = {step.file};
    // The restore asks before it overwrites the keyboard; here the user says yes.
    if (step.menu == cmd::kMenuRestoreBackup && step.file) {
      view.ScriptAnswer("MAIN_RESTORE_CONFIRM", app::MessageAnswer::yes);
    }
    desktop->OnCommand(cmd::kBackupMenu);
    EXPECT_EQ(desktop->busy(), step.menu == cmd::kMenuRestoreBackup && step.file.has_value());
    ASSERT_TRUE(ui.RunUntil([&] { return !desktop->busy(); }));
    EXPECT_EQ(Received(CommandCode::writeKeyTable), step.keyboardWritten);
    EXPECT_EQ(view.Enabled(cmd::kApply), step.pendingAfter);
    EXPECT_EQ(std::filesystem::exists(saved),
              step.file.has_value() || step.menu != cmd::kMenuWriteBackup);
  }
  EXPECT_NE(std::find(view.messagesShown().begin(), view.messagesShown().end(),
                      "MAIN_PROMPT_INPORT"),
            view.messagesShown().end());
  EXPECT_EQ(view.Checked(1058), true);  // key A shows the restored assignment
}

TEST_F(DesktopTest, MessageBoxesOfAnApplyAreShownWithNoLockHeld) {
  StartDesktop();
  view.ScriptAnswer("MAIN_PROMPT_DEFAULT", MessageAnswer::yes);
  std::vector<bool> locksFree;
  view.onMessage = [&](const std::string& key) {
    if (key != "EXTRA_MACRO_TOO_LONG") return;
    // While the box is on screen the UI thread holds neither copy's lock: another thread gets
    // both (once the worker, which waits for no one, has let them go).
    bool free = false;
    std::thread probe([&] {
      free = test::Eventually([&] {
        std::unique_lock edit(state.configuration.EditLock(), std::try_to_lock);
        std::unique_lock active(state.configuration.ActiveLock(), std::try_to_lock);
        return edit.owns_lock() && active.owns_lock();
      }, 30s);
    });
    probe.join();
    locksFree.push_back(free);
  };
  // The Apply button's apply and restore-defaults' both run on the worker.
  for (ControlId command : {cmd::kApply, kRestoreDefaultsButton}) {
    SCOPED_TRACE(command);
    MakePendingChange();
    state.macroCapacity = 1;  // even the empty macro image does not fit
    locksFree.clear();
    desktop->OnCommand(command);
    ASSERT_TRUE(ui.RunUntil([&] { return !desktop->busy() && !locksFree.empty(); }));
    EXPECT_EQ(locksFree, std::vector<bool>{true});
    EXPECT_EQ(view.Enabled(cmd::kApply), true);  // nothing written: still pending
  }
}

// The applies that a flow asks for before it goes on: the profile switch answered "apply" and
// restore-defaults. Each returns to the event loop at once, even with the keyboard silent, and
// the flow goes on after the transfer.
struct FlowCase {
  const char* name;
  ControlId command;
  const char* question;
  bool switchesProfile;
};

class FlowApplyTest : public DesktopTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(FlowApplyTest, RunsOffTheUiThreadAndTheFlowGoesOnAfterTheTransfer) {
  const FlowCase& flow = GetParam();
  StartDesktop();
  ASSERT_EQ(GetActiveProfile(state), 0);
  MakePendingChange();
  view.ScriptAnswer(flow.question, MessageAnswer::yes);
  // Once the question is answered the keyboard answers nothing until released below.
  view.onMessage = [&](const std::string& key) {
    if (key == flow.question) kb.DropNextReplies(1 << 20);
  };
  desktop->OnCommand(flow.command);
  // A profile button reads the profile's lighting first; its question comes with the result.
  ASSERT_TRUE(ui.RunUntil([&] { return desktop->busy(); }));
  // Back on the UI thread with the apply still waiting for the keyboard: busy, taking no input,
  // and the event loop turns (the busy animation steps on).
  EXPECT_TRUE(desktop->busy());
  EXPECT_TRUE(view.busy());
  EXPECT_TRUE(desktop->worker().busy());
  desktop->OnTimer(kTimerApplyBusy);
  EXPECT_EQ(view.Picture(kControlBusyIndicator), "jdt2.bmp");
  desktop->OnCommand(model::kProfileButtons[2]);  // refused
  ui.RunPending();
  EXPECT_TRUE(desktop->busy());
  ASSERT_TRUE(test::Eventually([&] { return Received(CommandCode::beginTransfer); }, 30s));
  kb.ClearFaults();
  ASSERT_TRUE(ui.RunUntil([&] { return !desktop->busy(); }));

  const auto frames = test::FramesReceived(kb);
  const auto first = [&](CommandCode code) {
    return std::find_if(frames.begin(), frames.end(),
                        [&](const test::ReceivedFrame& f) { return f.command == int(code); });
  };
  const auto lastTable = std::find_if(frames.rbegin(), frames.rend(), [](const auto& f) {
    return f.command == int(CommandCode::writeKeyTable);
  });
  ASSERT_NE(lastTable, frames.rend());
  const auto profileWrite = first(CommandCode::writeDeviceState);
  if (flow.switchesProfile) {
    // The apply wrote the old profile's table; only then was the keyboard switched.
    ASSERT_NE(profileWrite, frames.end());
    EXPECT_LT(frames.rend() - lastTable - 1, profileWrite - frames.begin());
    EXPECT_EQ(GetActiveProfile(state), 1);
    EXPECT_EQ(view.Checked(model::kProfileButtons[1]), true);
  } else {
    EXPECT_EQ(profileWrite, frames.end());
    EXPECT_EQ(GetActiveProfile(state), 0);
  }
  EXPECT_EQ(view.Checked(model::kProfileButtons[2]), false);  // the refused click did nothing
  EXPECT_EQ(view.Visible(kControlBusyIndicator), false);
  EXPECT_FALSE(view.busy());
}

INSTANTIATE_TEST_SUITE_P(
    Flows, FlowApplyTest,
    ::testing::Values(FlowCase{"ProfileSwitch", model::kProfileButtons[1], "PROFILE_SELECT_PROMPT", true},
                      FlowCase{"RestoreDefaults", kRestoreDefaultsButton, "MAIN_PROMPT_DEFAULT", false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(DesktopTest, ShutdownDuringAFlowsApplyEndsTheFlow) {
  StartDesktop();
  MakePendingChange();
  view.ScriptAnswer("PROFILE_SELECT_PROMPT", MessageAnswer::yes);
  view.onMessage = [&](const std::string&) { kb.DropNextReplies(1 << 20); };
  desktop->OnCommand(model::kProfileButtons[1]);
  // The profile's lighting is read, the question answered, and the apply under way.
  ASSERT_TRUE(ui.RunUntil([&] { return desktop->busy(); }));
  ASSERT_TRUE(desktop->worker().busy());
  desktop->OnTrayCommand(kTrayExit);
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(desktop->worker().busy());
  kb.ClearFaults();
  ui.RunPending();
  // The switch that was to follow the apply never ran.
  const auto frames = test::FramesReceived(kb);
  EXPECT_TRUE(std::none_of(frames.begin(), frames.end(), [](const test::ReceivedFrame& f) {
    return f.command == int(CommandCode::writeDeviceState);
  }));
}

enum class Trigger { closeButton, trayExit, killRequest };
enum class During { idle, applyToASilentKeyboard };

class ShutdownTest : public DesktopTest,
                     public ::testing::WithParamInterface<std::tuple<Trigger, During>> {};

TEST_P(ShutdownTest, EndsAfterAtMostTheExchangeUnderWayAndLeavesNothingBehind) {
  const auto [trigger, during] = GetParam();
  StartDesktop();
  if (during == During::applyToASilentKeyboard) {
    MakePendingChange();
    kb.DropNextReplies(1 << 20);  // from now on the keyboard answers nothing
    desktop->OnCommand(cmd::kApply);
    ASSERT_TRUE(test::Eventually([&] { return Received(CommandCode::beginTransfer); }, 30s));
    ASSERT_TRUE(desktop->busy());
  }
  const size_t before = FramesSoFar();
  if (during == During::idle) {
    MakePendingChange();  // freed by the sequence all the same
    // Close and Exit ask first where pending edits go; discarding them ends the program.
    view.ScriptAnswer("MAIN_EXIT_PENDING_PROMPT", MessageAnswer::no);
  }
  switch (trigger) {
    case Trigger::closeButton: desktop->OnCommand(cmd::kClose); break;
    case Trigger::trayExit: desktop->OnTrayCommand(kTrayExit); break;
    case Trigger::killRequest: {
      // A second start with --kill, answered once the sequence has run.
      std::atomic<bool> ended{false};
      std::thread messenger([&] {
        AppState other;
        SingleInstance instance(other, (dir / "run").string());
        EXPECT_EQ(instance.Settle({"--kill"}), SingleInstance::Decision::exit);
        ended = true;
      });
      EXPECT_TRUE(ui.RunUntil([&] { return ended.load(); }));
      messenger.join();
      break;
    }
  }
  EXPECT_TRUE(desktop->shutDown());
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(desktop->worker().busy());
  // Only the attempts of the exchange under way may have followed; nothing after the sequence.
  const size_t after = FramesSoFar();
  EXPECT_LE(after - before, static_cast<size_t>(device::kExchangeAttempts));
  EXPECT_EQ(state.mainWindow.load(), nullptr);
  EXPECT_EQ(view.WindowVisible(), false);
  EXPECT_TRUE(view.Logged("close-dialogs"));
  EXPECT_EQ(tray.removals, 1);
  EXPECT_FALSE(tray.added);
  EXPECT_EQ(view.Enabled(cmd::kApply), false);
  EXPECT_FALSE(desktop->application().instance().holdsLock() &&
               desktop->application().instance().server().listening());
  {
    std::lock_guard edit(state.configuration.EditLock());
    const auto block = model::BlockOf(state.configuration.Editing().assignments, 0);
    EXPECT_EQ(block[model::SlotOfKey(0x01E)].type, model::AssignmentType::DefaultFunction);
    EXPECT_TRUE(state.configuration.Editing().macros.empty());
  }
  // Events that arrive afterwards reach nothing, and the sequence never runs twice.
  desktop->port().PostOpen();
  desktop->port().SendKill();
  desktop->OnTrayCommand(kTrayExit);
  ui.RunPending();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(tray.removals, 1);
  desktop.reset();
  EXPECT_EQ(FramesSoFar(), after);
}

INSTANTIATE_TEST_SUITE_P(
    AllTriggers, ShutdownTest,
    ::testing::Combine(::testing::Values(Trigger::closeButton, Trigger::trayExit,
                                         Trigger::killRequest),
                       ::testing::Values(During::idle, During::applyToASilentKeyboard)));

TEST_F(DesktopTest, ASecondStartWaitingForItsAnswerIsReleasedByTheShutdown) {
  StartDesktop();
  std::atomic<bool> answered{false};
  // The request is posted but the UI thread shuts down before it gets to it.
  std::thread sender([&] {
    desktop->port().SendOpen();
    answered = true;
  });
  ASSERT_TRUE(test::Eventually([&] { return ui.size() > 0; }, 30s));
  desktop->Shutdown();
  sender.join();
  EXPECT_TRUE(answered);
  ui.RunPending();
  EXPECT_EQ(view.WindowVisible(), false);
}

}  // namespace
}  // namespace keysmith::app
