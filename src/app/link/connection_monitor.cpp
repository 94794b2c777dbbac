#include "app/link/connection_monitor.h"

#include <optional>
#include <vector>

#include "app/base/app_state.h"
#include "app/base/main_window_port.h"
#include "device/device_commands.h"
#include "device/keyboard_finder.h"
#include "device/keyboard_link.h"
#include "platform/hid_backend.h"

namespace keysmith::app {
using device::KeyboardLink;

ConnectionMonitor::ConnectionMonitor(AppState& state) : ConnectionMonitor(state, Timing{}) {}
ConnectionMonitor::ConnectionMonitor(AppState& state, Timing timing)
    : state_(state), timing_(timing) {}

ConnectionMonitor::~ConnectionMonitor() { Stop(); }

void ConnectionMonitor::Start() {
  if (thread_.joinable()) return;
  {
    std::lock_guard lock(stopMutex_);
    stopping_ = false;
  }
  running_ = true;
  thread_ = std::thread([this] {
    Run();
    running_ = false;
  });
}

void ConnectionMonitor::RequestStop() {
  {
    std::lock_guard lock(stopMutex_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
}

void ConnectionMonitor::Stop() {
  if (!thread_.joinable()) return;
  RequestStop();
  thread_.join();
  device::DisconnectKeyboardLink();
}

bool ConnectionMonitor::Wait(std::chrono::milliseconds period) {
  std::unique_lock lock(stopMutex_);
  return !stopSignal_.wait_for(lock, period, [this] { return stopping_; });
}

bool ConnectionMonitor::PresenceTest(const std::string& path) const {
  // A bare open without read or write access, closed at once (or the backend's cheaper answer
  // to the same question): ten times a second, and it fails as soon as the interface is gone.
  // The path alone is not enough: a keyboard unplugged and plugged in again between two tests
  // (or while the reads on connecting ran) is back under the same path, while the interface
  // the link holds stayed dead; the gate would then stay open on it and the reconnection never
  // be seen. So the interface held must still be alive as well.
  if (!KeyboardLink::Instance().device().Alive()) return false;
  for (const auto& backend : platform::HidBackends())
    if (backend->claims(path)) return backend->present(path);
  return false;
}

bool ConnectionMonitor::Probe() {
  KeyboardLink& link = KeyboardLink::Instance();
  bool enumerationFailed = false;
  std::optional<device::FoundKeyboard> found;
  {
    std::lock_guard lock(link.deviceLock());
    found = device::FindCommandInterface(link.device(), &enumerationFailed);
    link.ForgetOwedReplies();
  }
  if (enumerationFailed) return false;
  if (found) {
    // Wakes a keyboard that is already there; the answer is not needed. DeviceLock is not held
    // here: an exchange takes the session lock first.
    link.OpenGate();
    device::DeviceStateBlock block;
    device::ReadDeviceState(block);
  }
  device::DisconnectKeyboardLink();
  return true;
}

ConnectionMonitor::ScanResult ConnectionMonitor::ScanAndOpen() {
  bool enumerationFailed = false;
  // Opens the interface with the gate closed, sets the geometry before opening the gate.
  const auto found = device::ConnectKeyboardLink(&enumerationFailed);
  if (enumerationFailed) return ScanResult::enumerationFailed;
  if (!found) return ScanResult::notFound;
  connectedPath_ = found->path;
  ConnectionChanged(1);
  return ScanResult::connected;
}

bool ConnectionMonitor::ConnectNow() { return ScanAndOpen() == ScanResult::connected; }

void ConnectionMonitor::Run() {
  KeyboardLink& link = KeyboardLink::Instance();
  if (state_.autoOpen && !Wait(timing_.autoOpenDelay)) return;
  bool firstScanReported = false;
  if (!Probe()) return;
  for (;;) {
    if (link.IsGateOpen()) {
      if (!PresenceTest(connectedPath_)) {
        link.CloseGate();
        // The interface stays open; the next successful open replaces it.
        ConnectionChanged(0);
      }
    } else {
      if (ScanAndOpen() == ScanResult::enumerationFailed) return;
      if (!firstScanReported) {
        firstScanReported = true;
        ConnectionChanged(link.IsGateOpen() ? 1 : 0);
        if (!link.IsGateOpen()) state_.autoOpen = true;
      }
    }
    if (!Wait(link.IsGateOpen() ? timing_.presencePeriod : timing_.scanPeriod)) return;
  }
}

void ConnectionMonitor::ConnectionChanged(int state) {
  if (state == state_.reportedConnection.load()) return;
  MainWindowPort* window = state_.mainWindow.load();
  int icon = kIconNoKeyboard;
  if (state == 1) {
    // A read that did not go cleanly counts as failed: its replies may belong to other requests.
    const auto geometry = device::CurrentKeyTableGeometry();
    std::vector<uint8_t> table(geometry.tableSize);
    const device::ExchangeWatch tableWatch;
    if (device::ReadDefaultKeyTable(table) == device::DeviceResult::ok && tableWatch.Clean()) {
      state_.ReplaceDefaultKeyTable(table);
    } else if (window) {
      window->ShowMessageBox("MAIN_DEFAULT_MATRIX_PROMPT");
    }
    device::DeviceStateBlock block;
    const device::ExchangeWatch stateWatch;
    if (device::ReadDeviceState(block) == device::DeviceResult::ok && stateWatch.Clean())
      state_.macroCapacity = block.macroCapacityBytes();
    if (window) window->SendProfileChanged();
    icon = kIconConnected;
  } else {
    state_.activeProfile = kProfileUnknown;
    state_.ForgetKeyboardKeyTables();
    if (window) {
      window->SendDeviceLost();
      window->HideWindow();
    }
  }
  if (window) window->ShowTrayIcon(icon);
  state_.reportedConnection = state;
  if (!state_.autoOpen) {
    if (state == 1 && window) window->PostOpen();
    state_.autoOpen = true;
  }
}

}  // namespace keysmith::app
