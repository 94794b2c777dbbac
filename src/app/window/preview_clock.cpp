#include "app/window/preview_clock.h"

#include "app/base/main_window_port.h"
#include "model/preview.h"

namespace keysmith::app {

PreviewClock::PreviewClock(View& view, const model::LightingState& lighting)
    : view_(view), lighting_(lighting) {}

bool PreviewClock::Wanted() const {
  return PreviewTimerRuns(shown_, lighting_.panelOn, model::PreviewAnimates(lighting_.effect),
                          owed_);
}

void PreviewClock::Update() {
  const bool wanted = Wanted();
  // A running timer is left alone: restarting it would put the next frame off.
  if (wanted && !running_) view_.StartTimer(kTimerEffectPreview, kPreviewPeriodMs);
  if (!wanted && running_) view_.StopTimer(kTimerEffectPreview);
  running_ = wanted;
}

void PreviewClock::SetWindowShown(bool shown) {
  shown_ = shown;
  Update();
}

void PreviewClock::FramesChanged() {
  owed_ = true;
  Update();
}

void PreviewClock::Ticked() {
  // With the panel off the tick drew nothing, so whatever is owed is still owed.
  if (lighting_.panelOn) owed_ = false;
  running_ = Wanted();
  if (running_) {
    view_.StartTimer(kTimerEffectPreview, kPreviewPeriodMs);
  } else {
    view_.StopTimer(kTimerEffectPreview);
  }
}

}  // namespace keysmith::app
