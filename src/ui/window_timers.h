#pragma once
// The main window's timers (busy frames, the re-reads, the preview, the focus debounce, the
// window's release) by their ids. They live apart from the window's widgets, which exist only
// while the window is needed: the re-reads, the busy animation and the debounce also run while
// there is no window. The preview rests while the window cannot be seen, so a hidden program
// stays idle, and wakes up again when the window shows.

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>

namespace keysmith::ui {

class WindowTimers final : public QObject {
 public:
  // `tick` is called with the timer's id at each tick.
  explicit WindowTimers(std::function<void(int)> tick) : tick_(std::move(tick)) {}

  void Start(int timerId, int periodMs);
  void Stop(int timerId);
  bool Running(int timerId) const;
  // The window was shown, or hidden (also when it is given up).
  void WindowShown(bool shown);

 private:
  std::function<void(int)> tick_;
  std::map<int, QTimer*> timers_;
  bool windowShown_ = false;
  bool previewResting_ = false;
};

}  // namespace keysmith::ui
