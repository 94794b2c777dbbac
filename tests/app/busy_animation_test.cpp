/*
 * Drives BusyAnimation by hand against a recording view, calling Tick directly instead of waiting
 * for a timer, and checks the picture, visibility and timer state left there.
 */
#include "app/window/busy_animation.h"

#include <gtest/gtest.h>

#include "app/link/apply.h"
#include "app/base/main_window_port.h"
#include "support/recording_view.h"

namespace keysmith::app {
namespace {

TEST(BusyAnimation, ShowsTenFramesInTurnWhileItsTimerRuns) {
  test::RecordingView view;
  BusyAnimation busy(view);
  busy.Tick();  // not running: nothing shown
  EXPECT_EQ(view.Picture(kControlBusyIndicator), "");

  busy.Start();
  EXPECT_EQ(view.Visible(kControlBusyIndicator), true);
  EXPECT_TRUE(view.TimerRunning(kTimerApplyBusy));
  std::vector<std::string> frames{view.Picture(kControlBusyIndicator)};
  // Start has already shown the first picture, so 11 ticks make 12 in all: ten different ones,
  // then the wrap back to jdt1 and jdt2.
  for (int i = 0; i < 11; ++i) {
    busy.Tick();
    frames.push_back(view.Picture(kControlBusyIndicator));
  }
  EXPECT_EQ(frames, (std::vector<std::string>{"jdt1.bmp", "jdt2.bmp", "jdt3.bmp", "jdt4.bmp",
                                              "jdt5.bmp", "jdt6.bmp", "jdt7.bmp", "jdt8.bmp",
                                              "jdt9.bmp", "jdt10.bmp", "jdt1.bmp", "jdt2.bmp"}));

  busy.Stop();
  EXPECT_EQ(view.Visible(kControlBusyIndicator), false);
  EXPECT_FALSE(view.TimerRunning(kTimerApplyBusy));
  // The last run ended on jdt2, so resuming it would show jdt3 instead.
  busy.Start();  // a new run starts at the first frame
  EXPECT_EQ(view.Picture(kControlBusyIndicator), "jdt1.bmp");
}

}  // namespace
}  // namespace keysmith::app
