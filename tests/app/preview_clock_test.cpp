// When the lighting preview's timer runs: only with the window in sight and the lighting panel
// on, and for a still effect only until its frames are drawn.

#include <gtest/gtest.h>

#include <functional>

#include "app/window_fixture.h"
#include "model/lighting.h"

namespace keysmith::test {
namespace {

namespace ctl = model::ctl;

constexpr int kAnimated = 4;  // the colour cycle
constexpr int kStill = 6;     // a still picture
constexpr int kKeyA = 1058;

class PreviewClockTest : public WindowTest {
 protected:
  // The expectation inside does not end the test, so a disagreement is reported and the view's
  // answer is still returned.
  bool Running() const {
    // The window logic's idea of the timer and the view's timer must agree.
    EXPECT_EQ(window.previewClock().running(), view.TimerRunning(app::kTimerEffectPreview));
    return view.TimerRunning(app::kTimerEffectPreview);
  }
  void Tick() { window.OnTimer(app::kTimerEffectPreview); }
  void Select(int effect) {
    // The list reports a position, not an effect number, so the effect is looked up first. It must
    // be among those offered in Keyboard.
    window.OnListSelection(ctl::kEffectList, window.state().modes.IndexOf(effect));
  }
  // The keyboard's profile 0 holds this effect in one green colour.
  void Keyboard(int effect, bool panelOn) {
    // Everything is put in place before Connect, which reads it; a later change here would not
    // reach the window by itself.
    Offer({kAnimated, kStill, model::kUserColourEffect});
    SetParameters(0, 0, {static_cast<std::uint8_t>(effect), 5, 0, 0, 0, 0, 0xFF, 0});
    files.WritePanelSwitch(panelOn);
    Connect(0);
  }
};

TEST_F(PreviewClockTest, RunsOnlyWhereSomethingVisibleCanChange) {
  struct Case {
    bool panelOn;
    int effect;
    bool shown;
    bool runsToDraw;  // right after the keyboard was read: the frames are owed
    bool runsAfter;   // once a tick has drawn them
  };
  // All eight combinations of the three conditions. Two of them start the timer, and just the
  // animated effect keeps it after the frames are drawn.
  const Case cases[] = {
      {false, kStill, false, false, false},   {false, kStill, true, false, false},
      {false, kAnimated, false, false, false}, {false, kAnimated, true, false, false},
      {true, kStill, false, false, false},    {true, kStill, true, true, false},
      {true, kAnimated, false, false, false},  {true, kAnimated, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "panel " << c.panelOn << " effect " << c.effect
                                      << " shown " << c.shown);
    // Visibility is set before the keyboard is read, so the read itself has to decide whether the
    // timer starts. The cases share one window, and each must override what the last one left.
    window.OnWindowShown(c.shown);
    Keyboard(c.effect, c.panelOn);
    EXPECT_EQ(Running(), c.runsToDraw);
    // A tick comes even where the timer rests: one still queued when it was stopped.
    Tick();
    EXPECT_EQ(Running(), c.runsAfter);
    // A second tick shows that the state is stable: a resting timer is not started again by a
    // stray tick, and an animated one does not run out.
    Tick();
    EXPECT_EQ(Running(), c.runsAfter);
  }
}

TEST_F(PreviewClockTest, EveryChangeRestartsOrRestsTheTimer) {
  window.OnWindowShown(true);
  Keyboard(kStill, false);
  struct Step {
    const char* what;
    std::function<void()> act;
    bool runs;
  };
  // Each step starts from the state the previous one left, so the order is part of the test. After
  // the replug the timer outlives a tick, which means that the panel switch and the animated
  // effect chosen before the unplug are back, although Keyboard stored the still effect with the
  // panel off. The other profile then stops the timer until the lamp is clicked again.
  const Step steps[] = {
      {"the panel off", [] {}, false},
      {"panel on", [&] { window.OnCommand(ctl::kLamp); }, true},
      {"still frames drawn", [&] { Tick(); }, false},
      {"colour", [&] { window.OnColourPicked(ctl::kMainColourPicker, model::kRed); }, true},
      {"drawn", [&] { Tick(); }, false},
      {"colourful", [&] { window.OnCommand(ctl::kMainColourful); }, true},
      {"drawn", [&] { Tick(); }, false},
      {"speed", [&] { window.OnSliderMoved(ctl::kSpeedSlider, 3); }, true},
      {"drawn", [&] { Tick(); }, false},
      {"brightness", [&] { window.OnSliderMoved(ctl::kBrightnessSlider, 2); }, true},
      {"drawn", [&] { Tick(); }, false},
      {"an animated effect", [&] { Select(kAnimated); }, true},
      {"it goes on", [&] { Tick(); }, true},
      {"hidden", [&] { window.OnWindowShown(false); }, false},
      {"a tick left over", [&] { Tick(); }, false},
      {"shown", [&] { window.OnWindowShown(true); }, true},
      {"the still effect", [&] { Select(kStill); }, true},
      {"drawn", [&] { Tick(); }, false},
      {"user colours", [&] { Select(model::kUserColourEffect); }, true},
      {"nothing to draw", [&] { Tick(); }, false},
      {"a key painted", [&] { window.OnCommand(kKeyA); }, true},
      {"nothing to draw", [&] { Tick(); }, false},
      {"the animated effect", [&] { Select(kAnimated); }, true},
      {"keyboard unplugged", [&] { window.OnDeviceLost(); window.OnWindowShown(false); }, false},
      {"plugged in again", [&] { Connect(0); }, false},
      {"window shown", [&] { window.OnWindowShown(true); }, true},
      {"it goes on", [&] { Tick(); }, true},
      {"another profile", [&] { window.OnCommand(model::kProfileButtons[1]); }, false},
      {"panel on", [&] { window.OnCommand(ctl::kLamp); }, true},
      {"panel off", [&] { window.OnCommand(ctl::kLamp); }, false},
      {"a tick left over", [&] { Tick(); }, false},
  };
  for (const Step& step : steps) {
    step.act();
    // A failed step does not stop the loop, and later steps may fail because of it; the first one
    // reported is the one to look at.
    EXPECT_EQ(Running(), step.runs) << step.what;
  }
}

TEST_F(PreviewClockTest, ATickAfterRestingDrawsWhatChangedMeanwhile) {
  window.OnWindowShown(true);
  Keyboard(kStill, true);
  // Draws the still effect's frames, after which the timer has nothing left to do.
  Tick();
  EXPECT_EQ(view.Frame(kKeyA), std::optional<app::Colour>(model::MakeColour(0, 0xFF, 0)));
  ASSERT_FALSE(Running());
  window.OnWindowShown(false);
  // Changed while hidden: the timer must stay at rest, but the window has to remember that its
  // frames are out of date.
  window.OnColourPicked(ctl::kMainColourPicker, model::kRed);
  EXPECT_FALSE(Running());
  window.OnWindowShown(true);
  // Nothing changed since the window was shown, so the restart comes from the remembered change
  // alone.
  ASSERT_TRUE(Running());
  Tick();
  EXPECT_EQ(view.Frame(kKeyA), std::optional<app::Colour>(model::kRed));
  EXPECT_FALSE(Running());
}

}  // namespace
}  // namespace keysmith::test
