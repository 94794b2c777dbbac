// The keeper in front of the main window: a window built late, or built again after it was given
// up, shows what its controls were told meanwhile; it is not given up while it waits for an answer.

#include "app/window/window_keeper.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/recording_view.h"

namespace keysmith::app {
namespace {

using test::RecordingView;

// What the window's logic tells the controls, as steps any view can take.
using Step = std::function<void(View&)>;

// Several steps hit the same control again: the text of 1171 is replaced, the frame of 1023 is set
// and then taken away, and item 1 of list 1146 is renamed after item 2 was selected. What a late
// window shows must equal the result of all the steps in order. The list is static, so the
// returned reference stays valid.
const std::vector<Step>& FirstSteps() {
  static const std::vector<Step> steps{
      [](View& v) { v.SetListItems(1146, std::vector<std::string>{"Wave", "Breath", "Still"}); },
      [](View& v) { v.SetListSelection(1146, 2); },
      [](View& v) { v.SetListItem(1146, 1, "Breathing"); },
      [](View& v) { v.SetText(1171, "Brightness"); },
      [](View& v) { v.SetText(1171, "Light"); },
      [](View& v) { v.SetTooltip(1122, "Help"); },
      [](View& v) { v.SetSkinPicture(1130, "BUTTONINFO2", "ARROW_L"); },
      [](View& v) { v.SetPicture(1130, "left.bmp"); },
      [](View& v) { v.SetPicture(1167, "dengdown.bmp"); },
      [](View& v) { v.SetVisible(1180, false); },
      [](View& v) { v.SetChecked(1101, true); },
      [](View& v) { v.SetEnabled(1115, false); },
      [](View& v) { v.SetPressedLook(1022, true); },
      [](View& v) { v.SetColourFrame(1022, model::MakeColour(0, 255, 0)); },
      [](View& v) { v.SetColourFrame(1023, model::MakeColour(9, 8, 7)); },
      [](View& v) { v.SetColourFrame(1023, std::nullopt); },
      [](View& v) { v.SetPickerColour(1152, model::MakeColour(1, 2, 3)); },
      [](View& v) { v.SetSliderRange(1178, 0, 5); },
      [](View& v) { v.SetSliderPosition(1178, 4); },
      [](View& v) { v.PlaceFromSkin(1157, "CONTROL_COLOR2"); },
      [](View& v) { v.SetBusy(true); },
  };
  return steps;
}

// Told while the window is given up. Most steps reverse an earlier one, such as 1101 being
// unchecked and list 1146 shrinking from three items to two, so replaying old state would show.
const std::vector<Step>& LaterSteps() {
  static const std::vector<Step> steps{
      [](View& v) { v.SetListItems(1146, std::vector<std::string>{"Wave", "Still"}); },
      [](View& v) { v.SetChecked(1101, false); },
      [](View& v) { v.SetChecked(1102, true); },
      [](View& v) { v.SetColourFrame(1022, std::nullopt); },
      [](View& v) { v.SetVisible(1180, true); },
      [](View& v) { v.SetBusy(false); },
  };
  return steps;
}

struct KeeperTest : ::testing::Test {
  RecordingView window;  // the real window's view: its controls go with the window
  RecordingView direct;  // a window that was there all along, told the same
  int builds = 0;
  bool releaseRefused = false;
  // Holds a reference to window and callbacks that use builds and releaseRefused, so it is
  // declared after them. The second callback answers whether the window was really given up.
  WindowKeeper keeper{window, WindowLife{[this] { ++builds; },
                                         [this] {
                                           // A refusal leaves the controls alone. Otherwise the
                                           // recording is wiped before true is returned, so the
                                           // next window starts with no control state.
                                           if (releaseRefused) return false;
                                           window.ForgetControls();
                                           return true;
                                         },
                                         std::chrono::seconds(7)}};

  // Sends the same steps down both paths, so the direct view serves as the expected result and no
  // snapshot has to be written out by hand.
  void Tell(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      step(keeper);
      step(direct);
    }
  }
};

TEST_F(KeeperTest, AWindowBuiltLateOrAgainShowsWhatItsControlsWereTold) {
  Tell(FirstSteps());
  // Telling the controls something does not build the window; only showing it does.
  EXPECT_EQ(builds, 0);
  EXPECT_EQ(window.ControlsSnapshot(), "") << "nothing reaches a window that is not there";

  keeper.ShowWindow(true);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(window.WindowVisible(), true);
  EXPECT_EQ(window.ControlsSnapshot(), direct.ControlsSnapshot());

  // What the user changed on the window itself is what a later window shows too.
  keeper.KeepUserSlider(1178, 2);
  keeper.KeepUserSelection(1146, 0);
  keeper.KeepUserText(1208, "128");
  keeper.KeepUserPickerColour(1152, model::MakeColour(7, 7, 7));
  // The Keep calls only report to the keeper. The controls are set here on both views directly,
  // past the keeper, as the user's own hand would have changed them.
  for (View* v : {static_cast<View*>(&window), static_cast<View*>(&direct)}) {
    v->SetSliderPosition(1178, 2);
    v->SetListSelection(1146, 0);
    v->SetText(1208, "128");
    v->SetPickerColour(1152, model::MakeColour(7, 7, 7));
  }

  keeper.ShowWindow(false);
  EXPECT_TRUE(window.TimerRunning(kTimerWindowRelease));
  // Called directly, so the test does not wait for the timer that hiding has started.
  ASSERT_TRUE(keeper.Release());
  EXPECT_FALSE(keeper.built());
  Tell(LaterSteps());
  EXPECT_EQ(window.ControlsSnapshot(), "");

  keeper.ShowWindow(true);
  EXPECT_EQ(builds, 2);
  EXPECT_FALSE(window.TimerRunning(kTimerWindowRelease));
  // The rebuilt window combines the first steps, the user's changes and the later steps. Slider
  // 1178 was told 4, the user moved it to 2 and nothing came later, so it must show 2.
  EXPECT_EQ(window.ControlsSnapshot(), direct.ControlsSnapshot());
}

TEST_F(KeeperTest, NotGivenUpWhileItWaitsForAnAnswerOrItsSideRefuses) {
  keeper.ShowWindow(true);
  // Starts as true, so the test fails if the message callback never runs.
  bool releasedDuringBox = true;
  // Runs inside ShowMessage, so Release is tried while the question is still open.
  window.onMessage = [&](const std::string&) { releasedDuringBox = keeper.Release(); };
  keeper.ShowMessage("MAIN_EXIT_PENDING_PROMPT", "Apply?", MessageButtons::yesNoCancel);
  EXPECT_FALSE(releasedDuringBox);
  EXPECT_TRUE(keeper.built());

  keeper.ShowWindow(false);
  // The window is hidden and no question is open any more, so the callback is the only thing left
  // that can refuse.
  releaseRefused = true;
  EXPECT_FALSE(keeper.Release());
  EXPECT_TRUE(keeper.built());
  releaseRefused = false;
  EXPECT_TRUE(keeper.Release());
  EXPECT_EQ(builds, 1);
}

TEST(WindowKeeper, WithoutABuilderTheWindowIsThereAllAlongAndStays) {
  RecordingView window;
  // With no callbacks the keeper counts as built from the start: text passes straight through,
  // hiding starts no timer and Release answers false.
  WindowKeeper keeper(window, WindowLife{});
  keeper.SetText(1171, "Light");
  EXPECT_EQ(window.Text(1171), "Light");
  keeper.ShowWindow(false);
  EXPECT_FALSE(window.TimerRunning(kTimerWindowRelease));
  EXPECT_FALSE(keeper.Release());
  EXPECT_TRUE(keeper.built());
}

}  // namespace
}  // namespace keysmith::app
