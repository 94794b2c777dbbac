#pragma once
// A MainWindowPort for tests: records every request as a short text ("PROF", "LOST", "OPEN",
// "SENDOPEN", "KILL", "HIDE", "TIMER 1051", "ICON 141", "INDICATOR", "RESTORE", "BOX KEY",
// "APPLY", "DEL", "COMMAND 32780") and runs optional hooks in place of the window's handlers.
// Safe to use from several threads.

#include <condition_variable>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/base/main_window_port.h"

namespace keysmith::test {

class FakeMainWindow : public app::MainWindowPort {
 public:
  // Run (on the calling thread) when the corresponding request arrives.
  std::function<void()> onProfileChanged;
  std::function<void()> onDeviceLost;
  std::function<void()> onKill;

  void SendProfileChanged() override;
  void SendDeviceLost() override;
  void PostOpen() override { Record("OPEN"); }
  void SendOpen() override { Record("SENDOPEN"); }
  void SendKill() override;
  void HideWindow() override { Record("HIDE"); }
  void StartTimer(int timerId, uint32_t elapseMs) override;
  void StopTimer(int timerId) override { Record("STOPTIMER " + std::to_string(timerId)); }
  void ShowBusyIndicator(bool visible) override { Record(visible ? "BUSY on" : "BUSY off"); }
  void ShowTrayIcon(int icon) override { Record("ICON " + std::to_string(icon)); }
  void ShowIndicatorIcon() override { Record("INDICATOR"); }
  void RestoreTrayIcon() override { Record("RESTORE"); }
  void ShowMessageBox(std::string_view textKey) override { Record("BOX " + std::string(textKey)); }
  void PostApply() override { Record("APPLY"); }
  void PostRedrawGKeys() override { Record("DEL"); }
  void PostCommand(int commandId) override { Record("COMMAND " + std::to_string(commandId)); }
  void PostActiveProfileChanged() override { Record("PROFILE"); }

  std::vector<std::string> Events() const;
  void Clear();
  // Waits until an event equal to `event` has been recorded (true) or the time is up (false).
  bool WaitFor(const std::string& event, std::chrono::milliseconds timeout);
  // Timers started but not yet taken by TakeTimers(); a restart of a pending timer does not add
  // a second one, as a window timer that has not ticked yet is only reset.
  std::vector<int> TakeTimers();

 private:
  void Record(std::string event);
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  std::vector<int> pendingTimers_;
};

}  // namespace keysmith::test
