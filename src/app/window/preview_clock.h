#pragma once
// When the lighting preview's timer runs. The preview draws only while the lighting panel is on,
// and nobody sees it while the window is hidden or minimised; an effect whose ticks change
// nothing after the first (model::PreviewAnimates) needs one tick to draw its frames, and another
// only when something may have changed them: the lighting state, or other code writing key
// frames. Otherwise the timer rests, so an open window where nothing moves wakes no more than a
// hidden one. The timer fires every 50 ms while it runs, and each tick re-arms it.

#include "app/base/view.h"
#include "model/lighting.h"

namespace keysmith::app {

inline constexpr int kPreviewPeriodMs = 50;

// Whether the timer runs: shown window, panel on, and an animating effect or frames owed.
constexpr bool PreviewTimerRuns(bool windowShown, bool panelOn, bool animates, bool framesOwed) {
  return windowShown && panelOn && (animates || framesOwed);
}

class PreviewClock {
 public:
  // Reads the lighting state (panel switch and effect) each time it decides.
  PreviewClock(View& view, const model::LightingState& lighting);

  // The window came into sight (shown, restored) or left it (hidden, minimised).
  void SetWindowShown(bool shown);
  // The lighting state changed or key frames were written by others: the frames are drawn again
  // at the next tick, and the timer starts or stops as the new state asks.
  void FramesChanged();
  // After a tick of the preview: re-arms the timer or lets it rest.
  void Ticked();

  bool running() const { return running_; }
  bool windowShown() const { return shown_; }

 private:
  bool Wanted() const;
  void Update();

  View& view_;
  const model::LightingState& lighting_;
  bool shown_ = false;
  bool owed_ = true;  // nothing drawn yet
  bool running_ = false;
};

}  // namespace keysmith::app
