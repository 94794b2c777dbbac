#pragma once
// The desktop over a recording view and tray and the emulated keyboard, with the test's thread as
// the UI thread (tests/support/ui_queue.h runs what is posted to it).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "app/base/app_state.h"
#include "app/frame/desktop.h"
#include "device/command_frame.h"
#include "emu/emulated_keyboard.h"
#include "model/configuration.h"
#include "model/key_id.h"
#include "model/text_lookup.h"
#include "support/keyboard_test_helpers.h"
#include "support/recording_tray.h"
#include "support/recording_view.h"
#include "support/scratch_dir.h"
#include "support/ui_queue.h"

namespace keysmith::app {

using namespace std::chrono_literals;
using device::CommandCode;

using test::RecordingTray;

// The desktop over a recording view and tray, with the test's thread as the UI thread.
class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest() {
    std::filesystem::create_directories(dir / "run");
    testing::ScratchDir::Write(dir / "template.userd", "[MODENAME]\n1=Template\n");
    texts.Set(model::kTextSection, "MAIN_CAPTION", "Keyboard");
    texts.Set(model::kTextSection, "MAIN_HELP_PROMPT", "Help");
    texts.Set(model::kTextSection, "MAIN_NO_DEVICE_PROMPT", "No keyboard");
  }
  ~DesktopTest() override {
    desktop.reset();
    kb.ClearFaults();
    kb.Unregister();
  }

  DesktopSetup MakeSetup() {
    DesktopSetup setup;
    setup.paths.runtimeDirectory = (dir / "run").string();
    setup.paths.daemon = dir / "no-daemon";
    setup.paths.user = platform::UserPaths{dir / "data", dir / "config"};
    setup.paths.colourTemplate = dir / "template.userd";
    setup.dialogs.openUpdateDialog = [this] { ++updateDialogs; };
    return setup;
  }

  // Starts the desktop as the program does, and with a keyboard present runs the UI thread until
  // the keyboard has been read and the window shown.
  void StartDesktop(bool withKeyboard = true) {
    if (withKeyboard) kb.Register();
    desktop = std::make_unique<Desktop>(state, view, tray, texts, ui.Poster(), MakeSetup(),
                                        [this] { ++quits; });
    ASSERT_TRUE(desktop->Start({}));
    desktop->Initialise();
    ui.RunPending();
    if (withKeyboard) {
      ASSERT_TRUE(ui.RunUntil([&] {
        return tray.shown == kIconConnected && view.WindowVisible() == true && !desktop->busy();
      }));
      ASSERT_TRUE(Settle());
    }
    kb.SetRecording(true);
    kb.ClearRecorded();
  }

  // Runs the UI thread until the desktop has settled: not busy, nothing left for the device
  // worker, no read's result waiting (the worker's writes post nothing when they end).
  bool Settle() {
    return test::Eventually([&] {
      ui.RunPending();
      return desktop->settled();
    }, 30s);
  }

  size_t FramesSoFar() { return test::FramesReceived(kb).size(); }
  bool Received(CommandCode code) {
    const auto frames = test::FramesReceived(kb);
    return std::any_of(frames.begin(), frames.end(),
                       [&](const test::ReceivedFrame& f) { return f.command == int(code); });
  }

  // A key change in the editing copy of the keyboard's active profile, pending.
  void MakePendingChange() {
    ASSERT_TRUE(model::StoreAssignment(state.configuration, 0, model::SlotOfKey(0x01E),
                                       model::AssignmentType::NoFunction, 0, 0));
    desktop->core().apply().SetPendingChanges(true);
  }

  testing::ScratchDir dir;
  emu::EmulatedKeyboard kb;
  AppState state;
  test::RecordingView view;
  RecordingTray tray;
  model::MapTextLookup texts;
  test::UiQueue ui;
  int quits = 0;
  int updateDialogs = 0;  // times the shell was asked to open the update and backup dialog
  std::unique_ptr<Desktop> desktop;
};

}  // namespace keysmith::app
