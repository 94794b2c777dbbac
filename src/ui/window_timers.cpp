#include "ui/window_timers.h"

#include <algorithm>

#include "app/base/main_window_port.h"

namespace keysmith::ui {

namespace {

// The preview's tick when it wakes up again.
constexpr int kPreviewRestartMs = 50;

}  // namespace

void WindowTimers::Start(int timerId, int periodMs) {
  if (timerId == app::kTimerEffectPreview && !windowShown_) {
    previewResting_ = true;  // started when the window shows
    return;
  }
  QTimer*& timer = timers_[timerId];
  if (!timer) {
    timer = new QTimer(this);
    // A coarse timer may fire 5 % early or late: 15 ms either side of the debounce.
    if (timerId == app::kTimerFocusDebounce) timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, timerId] {
      if (tick_) tick_(timerId);
    });
  }
  timer->start(std::max(periodMs, 0));
}

void WindowTimers::Stop(int timerId) {
  if (auto it = timers_.find(timerId); it != timers_.end()) it->second->stop();
}

bool WindowTimers::Running(int timerId) const {
  const auto it = timers_.find(timerId);
  return it != timers_.end() && it->second->isActive();
}

void WindowTimers::WindowShown(bool shown) {
  windowShown_ = shown;
  if (!shown && Running(app::kTimerEffectPreview)) {
    Stop(app::kTimerEffectPreview);
    previewResting_ = true;
  } else if (shown && previewResting_) {
    previewResting_ = false;
    Start(app::kTimerEffectPreview, kPreviewRestartMs);
  }
}

}  // namespace keysmith::ui
