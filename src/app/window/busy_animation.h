#pragma once
// The busy indicator (control 1177) and its animation on timer 1050: ten frames "jdt1.bmp" to
// "jdt10.bmp", one per tick, from the first again after the last. UI thread only.

#include <string>

#include "app/base/view.h"

namespace keysmith::app {

inline constexpr int kBusyFrameCount = 10;
inline constexpr int kBusyFramePeriodMs = 50;

// The image of frame 0..9.
std::string BusyFrameImage(int frame);

class BusyAnimation {
 public:
  explicit BusyAnimation(View& view) : view_(view) {}

  // Shows the indicator at its first frame and starts timer 1050.
  void Start();
  // Timer 1050: the next frame (nothing when not running).
  void Tick();
  // Stops the timer and hides the indicator.
  void Stop();

  bool running() const { return running_; }
  int frame() const { return frame_; }

 private:
  View& view_;
  bool running_ = false;
  int frame_ = 0;
};

}  // namespace keysmith::app
