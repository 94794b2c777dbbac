/*
 * Plays the busy indicator by swapping its picture on timer ticks between Start and Stop.
 */
#include "app/window/busy_animation.h"

#include "app/base/main_window_port.h"
#include "app/link/apply.h"

namespace keysmith::app {

std::string BusyFrameImage(int frame) {
  // File names count from 1: frame 0 gives jdt1.bmp, frame 9 jdt10.bmp, and 10 wraps to jdt1.bmp.
  return "jdt" + std::to_string(frame % kBusyFrameCount + 1) + ".bmp";
}

void BusyAnimation::Start() {
  frame_ = 0;
  running_ = true;
  view_.SetPicture(kControlBusyIndicator, BusyFrameImage(frame_));
  view_.SetVisible(kControlBusyIndicator, true);
  view_.StartTimer(kTimerApplyBusy, kBusyFramePeriodMs);
}

void BusyAnimation::Tick() {
  // A tick that arrives after Stop changes nothing.
  if (!running_) return;
  frame_ = (frame_ + 1) % kBusyFrameCount;
  view_.SetPicture(kControlBusyIndicator, BusyFrameImage(frame_));
}

void BusyAnimation::Stop() {
  running_ = false;
  view_.StopTimer(kTimerApplyBusy);
  view_.SetVisible(kControlBusyIndicator, false);
}

}  // namespace keysmith::app
