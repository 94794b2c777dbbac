#pragma once
// The single instance: decides at start-up whether this process is the one that runs or only a
// messenger to the one that already runs, and serves the requests that later starts and other
// programs of the same user send to the running one.
//
// The running instance holds an flock() on "<runtime dir>/QM72T35C.lock" and listens on
// "<runtime dir>/QM72T35C.sock". A request is one line; the answer is one line:
//   OPEN            as the tray's open command; answered after it was handled
//   KILL            as the tray's exit command; answered after the shutdown sequence
//   APPLY           applies the pending configuration (queued)
//   DEL             redraws the G-key buttons (queued)
//   PROFILE         the keyboard's active profile was changed by another program: the window
//                   reads it and shows that profile (queued)
//   COMMAND 32780   opens the update and backup dialog (queued)
// Answers: "OK", "NOWINDOW" (no main window yet: nothing done), "UNKNOWN" (nothing done).

#include <vector>
#include <string>
#include <string_view>

#include "platform/instance_socket.h"

namespace keysmith::app {

class AppState;

inline constexpr std::string_view kInstanceName = "QM72T35C";
inline constexpr int kMessengerWaitMs = 60000;  // how long a second start waits for its answer

bool IsStartSwitch(std::string_view arg);  // /Start in any letter case, or --start
bool IsKillSwitch(std::string_view arg);   // /Kill in any letter case, or --kill

class SingleInstance {
 public:
  enum class Decision { runAsInstance, exit };
  enum class Outcome { found, noneFound, failed };

  // `directory`: where the lock and socket live (normally platform::UserRuntimeDirectory();
  // empty when there is no safe place, and then every search fails and this process runs).
  SingleInstance(AppState& state, std::string directory);
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // The instance decision for the arguments after the program name. Clears and may set the
  // auto-open flag. exit means: end the process now with exit code 0.
  Decision Settle(const std::vector<std::string>& args);

  // The same decision taken before anything else is built: true when this process only had to
  // hand its request to a running instance (OPEN, or KILL for the kill switch; a kill that finds
  // nothing to end counts too) and can end now. False leaves the decision to Settle; the lock is
  // never kept, so this start may still become the instance.
  bool HandOff(const std::vector<std::string>& args);

  // Finds the running instance and hands it `request`, waiting for the answer.
  Outcome Deliver(std::string_view request);

  // Part of the shutdown sequence: stop serving requests and release the lock, so a new start
  // becomes the instance. May be called from a request's handler.
  void Close();

  bool holdsLock() const { return lock_.held(); }
  const platform::InstanceServer& server() const { return server_; }
  std::string socketPath() const;
  std::string lockPath() const;

  // What the running instance does with one request line (exposed for tests).
  std::string Handle(std::string_view request);

 private:
  AppState& state_;
  std::string dir_;
  platform::InstanceLock lock_;
  platform::InstanceServer server_;
};

// Starts the companion daemon at `path` detached from this process, when the file is there and
// executable; nothing is reported either way (true when it was started).
bool LaunchCompanionDaemon(const std::string& path);

}  // namespace keysmith::app
