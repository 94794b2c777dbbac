// The desktop builds its window only when it is first opened and gives it up once it has been
// hidden for a while, keeping what it shows; not while key edits are pending.

#include <gtest/gtest.h>

#include "app/link/active_profile.h"
#include "desktop_fixture.h"
#include "model/lighting.h"
#include "model/profiles.h"

namespace keysmith::app {
namespace {

class WindowLifeTest : public DesktopTest {
 protected:
  DesktopSetup MakeSetupWithLife() {
    DesktopSetup setup = MakeSetup();
    setup.window = WindowLife{[this] { ++builds; },
                              [this] {
                                view.ForgetControls();
                                ++releases;
                                return true;
                              },
                              std::chrono::minutes(1)};
    return setup;
  }

  // As the program starts: `args` for the instance decision, the keyboard present.
  void Start(std::vector<std::string> args) {
    kb.Register();
    desktop = std::make_unique<Desktop>(state, view, tray, texts, ui.Poster(), MakeSetupWithLife(),
                                        [this] { ++quits; });
    ASSERT_TRUE(desktop->Start(args));
    desktop->Initialise();
    ASSERT_TRUE(ui.RunUntil([&] { return tray.shown == kIconConnected && !desktop->busy(); }));
    ASSERT_TRUE(Settle());
  }

  void HideAndWaitTheDelay() {
    desktop->OnCommand(cmd::kCancel);
    ASSERT_TRUE(view.TimerRunning(kTimerWindowRelease));
    desktop->OnTimer(kTimerWindowRelease);  // the delay passed
  }

  int builds = 0;
  int releases = 0;
};

TEST_F(WindowLifeTest, StartedHiddenTheWindowIsBuiltAtTheFirstOpenAndShowsTheKeyboardAsItIsNow) {
  Start({"--start"});
  EXPECT_EQ(builds, 0);
  // keysmithctl switched the keyboard's profile while there was no window.
  kb.WithFirmware([](emu::Firmware& fw) { fw.SetActiveProfile(2); });
  desktop->port().PostActiveProfileChanged();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(builds, 0);
  EXPECT_EQ(view.ControlsSnapshot(), "");

  desktop->Open();
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(view.WindowVisible(), true);
  EXPECT_EQ(view.Checked(model::kProfileButtons[2]), true);
  EXPECT_EQ(view.Checked(model::kProfileButtons[0]), false);
  EXPECT_FALSE(view.ListItems(model::ctl::kEffectList).empty());
}

TEST_F(WindowLifeTest, HiddenLongEnoughTheWindowIsGivenUpAndComesBackAsItWas) {
  Start({});
  ASSERT_EQ(view.WindowVisible(), true) << "the keyboard's first finding opens the window";
  desktop->OnCommand(model::kProfileButtons[1]);
  ASSERT_TRUE(Settle());
  desktop->OnCommand(cmd::kCancel);
  const std::string shown = view.ControlsSnapshot();
  ASSERT_NE(shown, "");

  desktop->OnTimer(kTimerWindowRelease);
  EXPECT_EQ(releases, 1);
  EXPECT_FALSE(view.TimerRunning(kTimerWindowRelease));

  desktop->Open();
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(view.ControlsSnapshot(), shown);
  EXPECT_EQ(view.Checked(model::kProfileButtons[1]), true);
}

TEST_F(WindowLifeTest, PendingKeyEditsKeepTheWindowUntilTheyAreSettled) {
  Start({});
  MakePendingChange();
  HideAndWaitTheDelay();
  EXPECT_EQ(releases, 0);
  EXPECT_TRUE(desktop->keeper().built());
  EXPECT_TRUE(view.TimerRunning(kTimerWindowRelease)) << "asked again after the next delay";

  desktop->core().apply().SetPendingChanges(false);
  desktop->OnTimer(kTimerWindowRelease);
  EXPECT_EQ(releases, 1);
}

}  // namespace
}  // namespace keysmith::app
