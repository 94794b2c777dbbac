#pragma once
// NotificationReader: the thread that opens the keyboard's consumer-control interface on its own
// HidDevice and blocks reading its input reports. The keyboard uses a few consumer usages as
// notifications; each becomes a main-window timer (re-read lighting, re-read the active profile)
// or a tray-icon change made on a short-lived thread. It writes no shared data.
//
// Stoppable for tests and keysmithctl (the program itself never stops it): Stop() aborts the
// pending read and joins the thread and the tray threads it started.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "device/hid_device.h"

namespace keysmith::app {

class AppState;
class MainWindowPort;

inline constexpr uint16_t kUsageSettingsChanged = 0x0401;
inline constexpr uint16_t kUsageKeyboardReset = 0x0402;
inline constexpr uint16_t kUsageIndicatorOn = 0x1811;
inline constexpr uint16_t kUsageIndicatorOff = 0x1810;

enum class NotificationAction { none, rereadLighting, rereadProfile, showIndicator, restoreIcon };

// What a notification usage asks for.
NotificationAction ActionOfUsage(uint16_t usage);
// The notification usage of an unpacked report: the first usage of the first input data item
// when that item is button data; 0 otherwise.
uint16_t NotificationUsage(std::span<const device::HidDataItem> items);

class NotificationReader {
 public:
  explicit NotificationReader(AppState& state,
                              std::chrono::milliseconds scanPeriod = std::chrono::seconds(1));
  ~NotificationReader();  // Stop()
  NotificationReader(const NotificationReader&) = delete;
  NotificationReader& operator=(const NotificationReader&) = delete;

  void Start();
  void Stop();
  bool running() const { return running_.load(); }
  // True while a consumer-control interface is open and being read (for tests).
  bool reading() const { return reading_.load(); }

  // Carries out one notification (exposed for tests; normally called on the reader's thread).
  void Act(uint16_t usage);

 private:
  void Run();
  bool Wait(std::chrono::milliseconds period);
  // The short-lived tray threads change the icon one at a time.
  void ChangeIconOnThread(bool indicator);
  void JoinFinishedIconThreads(bool all);

  AppState& state_;
  std::chrono::milliseconds scanPeriod_;
  device::HidDevice hid_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> reading_{false};
  std::mutex stopMutex_;
  std::condition_variable stopSignal_;
  bool stopping_ = false;
  std::atomic<bool> stopRequested_{false};  // read by the thread between reads

  struct IconThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex iconThreadsMutex_;
  std::vector<IconThread> iconThreads_;
  std::shared_ptr<std::atomic<bool>> iconBusy_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace keysmith::app
