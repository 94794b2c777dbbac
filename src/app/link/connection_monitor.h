#pragma once
// ConnectionMonitor: the thread that finds the keyboard's command interface, opens it into the
// process-wide KeyboardLink, opens the gate and sets the key-table geometry, then checks that the
// interface is still there. It looks when the HID backends say that interfaces came or went (udev
// or inotify for hidraw nodes, the emulated keyboard's plug and unplug) and sleeps otherwise;
// only a backend that cannot tell is looked at now and then, as the original does for every
// interface (ten times a second while connected, once a second while not). Every change of the
// connection state goes through
// ConnectionChanged, which reads the keyboard's default key table and macro capacity, updates the
// tray icon and tells the main window (MSG_PROF / MSG_LOST, waited for).
//
// The thread never touches window state itself: everything it tells the window goes through
// AppState::mainWindow (a MainWindowPort), and nothing happens when there is no window.
//
// Unlike the original, which lets its device threads run until the process ends, the monitor can
// be stopped and joined (tests and keysmithctl need a clean end); the program itself never stops it.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/abort_event.h"
#include "platform/hid_events.h"

namespace keysmith::app {

class AppState;

class ConnectionMonitor {
 public:
  struct Timing {
    // Only for backends without events:
    std::chrono::milliseconds presencePeriod{100};  // presence test while connected
    std::chrono::milliseconds scanPeriod{1000};     // enumeration while not connected
    std::chrono::milliseconds autoOpenDelay{10};    // start-up wait when /Start was given
  };

  explicit ConnectionMonitor(AppState& state);
  ConnectionMonitor(AppState& state, Timing timing);
  ~ConnectionMonitor();  // Stop()
  ConnectionMonitor(const ConnectionMonitor&) = delete;
  ConnectionMonitor& operator=(const ConnectionMonitor&) = delete;

  void Start();
  // Asks the thread to end at its next wait without waiting for it (the shutdown sequence, which
  // must not wait for device exchanges); Stop() still joins it later.
  void RequestStop();
  // Ends the thread and waits for it; then closes the gate and the command interface. Must not
  // be called from a handler of MSG_PROF or MSG_LOST (the thread waits for those).
  void Stop();
  // True while the thread runs; false also after it ended by itself (enumeration failed).
  bool running() const { return running_.load(); }

  // One pass of the "not connected" step without the thread: enumerate, open the first matching
  // command interface, set the geometry, open the gate and report the connection. For
  // keysmithctl. True when connected afterwards.
  bool ConnectNow();

  // The start-up probe: one exchange with a keyboard that is already there, reporting nothing.
  // False only when enumeration failed.
  bool Probe();

  // state 1: connected, 0: gone. Only ever called on the monitor's thread (or by ConnectNow).
  void ConnectionChanged(int state);

  // What tells the registered backends' comings and goings, as `keysmithctl devices` shows it:
  // the kinds of event sources, plus "polling" when a backend has none.
  static std::vector<std::string> EventSourcesInUse();

 private:
  enum class ScanResult { connected, notFound, enumerationFailed };
  void Run();
  ScanResult ScanAndOpen();
  bool PresenceTest(const std::string& path) const;
  // Waits for `period` or until Stop(); false when stopping.
  bool Wait(std::chrono::milliseconds period);
  // The backends' event sources, made again when a backend comes or goes.
  void OpenEventSources();
  // Waits until a backend says that interfaces came or went (or, when one cannot say, for
  // `period`); false when stopping.
  bool WaitForChange(std::chrono::milliseconds period);

  AppState& state_;
  Timing timing_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  platform::AbortEvent stopSignal_;
  std::string connectedPath_;  // monitor thread only
  // Monitor thread only.
  std::unique_ptr<platform::HidEventSource> backendChanges_;
  std::vector<std::unique_ptr<platform::HidEventSource>> eventSources_;
  bool pollingNeeded_ = false;
};

}  // namespace keysmith::app
