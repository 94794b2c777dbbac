/*
 * Drives the host against an emulated keyboard and a scratch folder, checking how an edit is
 * dropped and how a profile is cleared. Loading fills the working file first, and the later reload
 * depends on that. Edits go straight into the shared state's configuration, and the results are
 * read back through the host and the recorded Apply button.
 */
#include "app/window/core_window_host.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/base/app_state.h"
#include "app/link/connection_monitor.h"
#include "device/keyboard_finder.h"
#include "emu/emulated_keyboard.h"
#include "model/configuration.h"
#include "model/key_button_table.h"
#include "model/text_lookup.h"
#include "support/recording_view.h"

namespace keysmith::app {
namespace {

namespace fs = std::filesystem;
using model::AssignmentType;

TEST(CoreWindowHost, DiscardingAndClearingGoThroughTheWorkingFileAndThePendingFlag) {
  // mkdtemp replaces the X's in place, so this must be a writable array.
  char pattern[] = "/tmp/keysmith-host-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  AppState state;
  emu::EmulatedKeyboard kb;
  kb.Register();
  ASSERT_TRUE(ConnectionMonitor(state).ConnectNow());
  test::RecordingView view;
  ApplyHandler apply(state, view, {}, [] { return true; });
  model::MapTextLookup texts;
  platform::UserPaths user;
  user.dataFolder = dir / "data";
  user.configFolder = dir / "config";
  int redraws = 0;
  WindowShell shell;
  shell.redrawKeyAssignments = [&] { ++redraws; };
  CoreWindowHost host(state, apply, ProfileFlowEnv{state, user, {}, texts, {}, {}, {}}, shell);

  host.LoadWorkingProfile();  // the working file now mirrors the (unchanged) keyboard
  EXPECT_FALSE(host.PendingChanges());
  EXPECT_EQ(redraws, 1);
  // Slot first + 2 is what GKeyAssigned(2) looks up, so its neighbour 3 must stay unassigned.
  ASSERT_TRUE(model::StoreAssignment(state.configuration, 0, model::kGKeyFirstSlot + 2,
                                     AssignmentType::FunctionKey, 0, 4));
  host.SetPendingChanges(true);
  EXPECT_TRUE(host.GKeyAssigned(2));
  EXPECT_FALSE(host.GKeyAssigned(3));
  EXPECT_FALSE(host.GKeyAssigned(9));

  host.ReloadEditingCopy();  // the edit is discarded
  EXPECT_FALSE(host.GKeyAssigned(2));
  EXPECT_FALSE(host.PendingChanges());
  EXPECT_EQ(view.Enabled(kControlApplyButton), false);

  ASSERT_TRUE(model::StoreAssignment(state.configuration, 0, model::kGKeyFirstSlot + 2,
                                     AssignmentType::FunctionKey, 0, 4));
  // The reload left the flag down and the test does not raise it again, so the pending state below
  // comes from the clear.
  host.ClearProfileAssignments();  // restore-defaults of the active profile
  EXPECT_FALSE(host.GKeyAssigned(2));
  EXPECT_TRUE(host.PendingChanges());
  EXPECT_EQ(view.Enabled(kControlApplyButton), true);

  // The link is reached without any object of this test, so it is closed before the emulated
  // keyboard goes out of scope.
  device::DisconnectKeyboardLink();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace keysmith::app
