/*
 * Listens for the keyboard's notification reports on a thread of its own and turns them into work
 * for the main window. Run scans the HID paths, opens the first notification interface and reads
 * it until a read fails or a stop is asked for, then scans again after scanPeriod_. Act maps a
 * report's usage to a window timer or to an icon change, which runs on a short-lived thread so
 * that reading goes on meanwhile. Stop has to break a read without time limit, and then joins the
 * icon threads too.
 */
#include "app/link/notification_reader.h"

#include <string>

#include "app/base/app_state.h"
#include "app/base/main_window_port.h"
#include "device/keyboard_ids.h"

namespace keysmith::app {

NotificationAction ActionOfUsage(uint16_t usage) {
  switch (usage) {
    case kUsageSettingsChanged: return NotificationAction::rereadLighting;
    case kUsageKeyboardReset: return NotificationAction::rereadProfile;
    case kUsageIndicatorOn: return NotificationAction::showIndicator;
    case kUsageIndicatorOff: return NotificationAction::restoreIcon;
    default: return NotificationAction::none;  // 0x1801-0x1804 included: nothing to do
  }
}

// Only the first item counts. An empty report, a first item that is not button data or one without
// usages gives 0.
uint16_t NotificationUsage(std::span<const device::HidDataItem> items) {
  if (items.empty() || !items.front().isButtonData || items.front().usages.empty()) return 0;
  return items.front().usages.front();
}

NotificationReader::NotificationReader(AppState& state, std::chrono::milliseconds scanPeriod)
    : state_(state), scanPeriod_(scanPeriod) {}

NotificationReader::~NotificationReader() { Stop(); }

void NotificationReader::Start() {
  if (thread_.joinable()) return;
  {
    std::lock_guard lock(stopMutex_);
    stopping_ = false;
  }
  stopRequested_ = false;
  // Set before the thread exists: a Stop right after Start would otherwise see false, skip the
  // cancelling and wait in join for a read nobody ends.
  running_ = true;
  thread_ = std::thread([this] {
    Run();
    running_ = false;
  });
}

void NotificationReader::Stop() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(stopMutex_);
      stopping_ = true;
    }
    // Run's read loop tests this flag, Wait tests stopping_. It is set before the first cancel, so
    // a read that was cancelled is not started again.
    stopRequested_ = true;
    stopSignal_.notify_all();
    // A cancel only reaches a read that is already waiting, so repeat it until the thread is out.
    while (running_.load()) {
      hid_.CancelPendingReads();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
    hid_.Close();
  }
  JoinFinishedIconThreads(true);
}

bool NotificationReader::Wait(std::chrono::milliseconds period) {
  std::unique_lock lock(stopMutex_);
  return !stopSignal_.wait_for(lock, period, [this] { return stopping_; });
}

void NotificationReader::Run() {
  std::vector<uint8_t> report;
  // A failed refresh ends the thread; Start then does nothing until Stop has joined it.
  while (hid_.RefreshPathList()) {
    while (const char* path = hid_.NextPath()) {
      if (!device::PathPassesPreFilter(path)) continue;
      if (!hid_.Open(path, true, false, true, false)) continue;
      const auto& attributes = hid_.attributes();
      const auto& caps = hid_.caps();
      if (!device::IsNotificationInterface(attributes.VendorID, attributes.ProductID,
                                           caps.UsagePage, caps.Usage)) {
        hid_.Close();
        continue;
      }
      // Sized anew for each interface opened, as the report length is the interface's own.
      report.assign(caps.InputReportByteLength, 0);
      reading_ = true;
      uint32_t got = 0;
      while (!stopRequested_.load() && hid_.ReadReport(report, &got, device::kInfinite)) {
        if (hid_.UnpackInputReport(std::span<const uint8_t>(report.data(), got)))
          Act(NotificationUsage(hid_.inputDataItems()));
      }
      reading_ = false;
      hid_.Close();
      // The paths left are skipped: the list may be long out of date once reading ends.
      break;
    }
    hid_.FreePathList();
    JoinFinishedIconThreads(false);
    if (!Wait(scanPeriod_)) return;
  }
}

void NotificationReader::Act(uint16_t usage) {
  MainWindowPort* window = state_.mainWindow.load();
  if (!window) return;
  switch (ActionOfUsage(usage)) {
    case NotificationAction::rereadLighting:
      window->StartTimer(kTimerRereadLighting, 0);
      break;
    case NotificationAction::rereadProfile:
      window->StartTimer(kTimerRereadProfile, 0);
      break;
    case NotificationAction::showIndicator:
      ChangeIconOnThread(true);
      break;
    case NotificationAction::restoreIcon:
      ChangeIconOnThread(false);
      break;
    case NotificationAction::none:
      break;
  }
}

void NotificationReader::ChangeIconOnThread(bool indicator) {
  JoinFinishedIconThreads(false);
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto busy = iconBusy_;
  AppState* state = &state_;
  std::thread t([state, busy, done, indicator] {
    // One change at a time: wait, checking every millisecond, until no other change runs.
    bool expected = false;
    while (!busy->compare_exchange_weak(expected, true)) {
      // A failed exchange stores the value it found, true, in expected. Left so, the next try
      // would match a busy flag that is still set, and two changes would run at once.
      expected = false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Looked up after the wait, because the window may have changed or gone in the meantime.
    if (MainWindowPort* window = state->mainWindow.load()) {
      if (indicator) window->ShowIndicatorIcon(); else window->RestoreTrayIcon();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    busy->store(false);
    // Last step of the thread, so joining one that is marked done hardly waits.
    done->store(true);
  });
  std::lock_guard lock(iconThreadsMutex_);
  iconThreads_.push_back({std::move(t), std::move(done)});
}

void NotificationReader::JoinFinishedIconThreads(bool all) {
  std::vector<IconThread> finished;
  {
    std::lock_guard lock(iconThreadsMutex_);
    for (auto it = iconThreads_.begin(); it != iconThreads_.end();) {
      if (all || it->done->load()) {
        finished.push_back(std::move(*it));
        it = iconThreads_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Joined after the lock is released; with `all` set this may wait for changes still queuing for
  // their turn.
  for (auto& t : finished) t.thread.join();
}

}  // namespace keysmith::app
