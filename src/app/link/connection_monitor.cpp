#include "app/link/connection_monitor.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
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
  stopping_ = false;
  stopSignal_.Consume();
  running_ = true;
  thread_ = std::thread([this] {
    Run();
    running_ = false;
  });
}

void ConnectionMonitor::RequestStop() {
  stopping_ = true;
  stopSignal_.Signal();  // stays signalled until the next Start, so every later wait ends too
}

void ConnectionMonitor::Stop() {
  if (!thread_.joinable()) return;
  RequestStop();
  thread_.join();
  device::DisconnectKeyboardLink();
}

bool ConnectionMonitor::Wait(std::chrono::milliseconds period) {
  const auto end = std::chrono::steady_clock::now() + period;
  while (!stopping_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    pollfd stop{stopSignal_.fd(), POLLIN, 0};
    ::poll(&stop, 1, static_cast<int>(left.count()));
  }
  return false;
}

void ConnectionMonitor::OpenEventSources() {
  if (!backendChanges_) backendChanges_ = platform::ListenToHidBackendChanges();
  eventSources_.clear();
  pollingNeeded_ = false;
  for (const auto& backend : platform::HidBackends()) {
    if (auto source = backend->OpenEvents()) eventSources_.push_back(std::move(source));
    else pollingNeeded_ = true;
  }
}

bool ConnectionMonitor::WaitForChange(std::chrono::milliseconds period) {
  const auto end = std::chrono::steady_clock::now() + period;
  for (;;) {
    if (stopping_) return false;
    std::vector<pollfd> fds = {{stopSignal_.fd(), POLLIN, 0}, {backendChanges_->fd(), POLLIN, 0}};
    for (const auto& source : eventSources_) fds.push_back({source->fd(), POLLIN, 0});
    int timeout = -1;
    if (pollingNeeded_) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (stopping_) return false;
    if (ready == 0) return true;  // time for a look at the backends without events
    if (ready < 0) {
      if (errno == EINTR) continue;
      // Nothing can be waited for: look now and then instead.
      pollingNeeded_ = true;
      return Wait(timing_.presencePeriod);
    }
    bool changed = false;
    for (size_t i = eventSources_.size(); i-- > 0;) {
      const short got = fds[i + 2].revents;
      if ((got & POLLIN) != 0 && eventSources_[i]->Take()) changed = true;
      if ((got & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (got & POLLIN) == 0) {
        // A source that broke would wake us for ever: its backend is looked at now and then
        // instead.
        eventSources_.erase(eventSources_.begin() + static_cast<std::ptrdiff_t>(i));
        pollingNeeded_ = true;
        changed = true;
      }
    }
    if (fds[1].revents != 0) {
      // A backend came or went: its events are heard from now on, and it is looked at now.
      backendChanges_->Take();
      OpenEventSources();
      changed = true;
    }
    if (changed) return true;
  }
}

std::vector<std::string> ConnectionMonitor::EventSourcesInUse() {
  std::vector<std::string> kinds;
  for (const auto& backend : platform::HidBackends()) {
    const auto source = backend->OpenEvents();
    std::string kind = source ? std::string(source->kind()) : "polling";
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(std::move(kind));
  }
  return kinds;
}

bool ConnectionMonitor::PresenceTest(const std::string& path) const {
  // A bare open without read or write access, closed at once (or the backend's cheaper answer
  // to the same question): at each event of the backends (or ten times a second for a backend
  // without events), and it fails as soon as the interface is gone.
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
  // Listening before the first look: a keyboard that comes meanwhile is heard of.
  OpenEventSources();
  if (!Probe()) return;
  for (;;) {
    if (link.IsGateOpen()) {
      if (!PresenceTest(connectedPath_)) {
        link.CloseGate();
        // The interface stays open; the next successful open replaces it.
        ConnectionChanged(0);
        // Looked for again at once: when it came back already (a fast unplug and replug), the
        // event that said so was taken with the one of its going.
        continue;
      }
    } else {
      if (ScanAndOpen() == ScanResult::enumerationFailed) return;
      if (!firstScanReported) {
        firstScanReported = true;
        ConnectionChanged(link.IsGateOpen() ? 1 : 0);
        if (!link.IsGateOpen()) state_.autoOpen = true;
      }
    }
    if (!WaitForChange(link.IsGateOpen() ? timing_.presencePeriod : timing_.scanPeriod)) return;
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
