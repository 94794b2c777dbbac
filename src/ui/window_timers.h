#pragma once
// The main window's timers (busy frames, the re-reads, the preview, the focus debounce, the
// window's release) by their ids. They live apart from the window's widgets, which exist only
// while the window is needed: the re-reads, the busy animation and the debounce also run while
// there is no window. When each runs is the window logic's to say (the preview's too: it rests
// while nothing it draws can be seen or change, app::PreviewClock).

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

 private:
  std::function<void(int)> tick_;
  std::map<int, QTimer*> timers_;
};

}  // namespace keysmith::ui
