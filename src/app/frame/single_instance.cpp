/*
 * Decides whether a start becomes the running instance or passes its request to the one already
 * there, and answers such requests in the running one. HandOff can be asked early and keeps
 * nothing; Settle decides for good, keeping lock_ and starting server_ once it gets the lock. Both
 * reach the other process through Deliver, and the request arrives there in Handle, which forwards
 * it to the main window. When the lock cannot be tried or its holder cannot be asked, Settle lets
 * the process run. LaunchCompanionDaemon shares no state with this and starts a detached program.
 */
#include "app/frame/single_instance.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "app/base/app_state.h"
#include "app/base/main_window_port.h"

namespace keysmith::app {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The sizes are equal here, so i is a valid index in b too. The casts matter because tolower is
  // undefined for negative char values.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

bool IsStartSwitch(std::string_view arg) {
  return EqualsIgnoringCase(arg, "/Start") || EqualsIgnoringCase(arg, "--start");
}

bool IsKillSwitch(std::string_view arg) {
  return EqualsIgnoringCase(arg, "/Kill") || EqualsIgnoringCase(arg, "--kill");
}

SingleInstance::SingleInstance(AppState& state, std::string directory)
    : state_(state), dir_(std::move(directory)) {}

std::string SingleInstance::socketPath() const {
  return dir_.empty() ? std::string() : dir_ + "/" + std::string(kInstanceName) + ".sock";
}

std::string SingleInstance::lockPath() const {
  return dir_.empty() ? std::string() : dir_ + "/" + std::string(kInstanceName) + ".lock";
}

bool SingleInstance::HandOff(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    // noneFound ends this start as well, since there is nothing to kill. After failed the loop
    // goes on and the lock check below decides.
    if (IsKillSwitch(arg) && Deliver("KILL") != Outcome::failed) return true;
  }
  if (dir_.empty()) return false;
  platform::InstanceLock probe;  // let go on return: only Settle keeps the lock
  if (probe.TryAcquire(lockPath()) != platform::InstanceLock::Result::heldElsewhere) return false;
  return Deliver("OPEN") != Outcome::failed;
}

SingleInstance::Outcome SingleInstance::Deliver(std::string_view request) {
  if (dir_.empty()) return Outcome::failed;
  std::string reply;
  switch (platform::SendInstanceRequest(socketPath(), request, &reply, kMessengerWaitMs)) {
    case platform::DeliveryResult::delivered:
    case platform::DeliveryResult::noAnswer:  // it has the request; a slow answer changes nothing
      return Outcome::found;
    case platform::DeliveryResult::noListener:
      return Outcome::noneFound;
    case platform::DeliveryResult::failed:
      break;
  }
  return Outcome::failed;
}

SingleInstance::Decision SingleInstance::Settle(const std::vector<std::string>& args) {
  state_.autoOpen = false;
  for (const auto& arg : args) {
    if (IsKillSwitch(arg)) {
      // Acts when met; whatever follows is not looked at unless nobody could be asked.
      if (Deliver("KILL") != Outcome::failed) return Decision::exit;
    } else if (IsStartSwitch(arg)) {
      state_.autoOpen = true;
    }
  }
  if (dir_.empty()) return Decision::runAsInstance;
  switch (lock_.TryAcquire(lockPath())) {
    case platform::InstanceLock::Result::heldElsewhere:
      // Another instance runs (or is starting): hand it OPEN and end, unless it cannot be asked.
      if (Deliver("OPEN") != Outcome::failed) return Decision::exit;
      return Decision::runAsInstance;
    case platform::InstanceLock::Result::failed:
      return Decision::runAsInstance;
    case platform::InstanceLock::Result::acquired:
      // The handler captures this, so the server must not call it once this object is gone.
      server_.Start(socketPath(), [this](std::string_view request) { return Handle(request); });
      return Decision::runAsInstance;
  }
  return Decision::runAsInstance;
}

std::string SingleInstance::Handle(std::string_view request) {
  // Loaded once, so the null check and the calls below use the same pointer even if the window is
  // set or cleared meanwhile.
  MainWindowPort* window = state_.mainWindow.load();
  if (!window) return "NOWINDOW";
  if (request == "OPEN") {
    window->SendOpen();
  } else if (request == "KILL") {
    window->SendKill();
  } else if (request == "APPLY") {
    window->PostApply();
  } else if (request == "DEL") {
    window->PostRedrawGKeys();
  } else if (request == "PROFILE") {
    window->PostActiveProfileChanged();
  } else if (request == "COMMAND " + std::to_string(kCommandUpdateDialog)) {
    window->PostCommand(kCommandUpdateDialog);
  } else {
    // Requests are compared whole and with letter case, so "open" ends here.
    return "UNKNOWN";
  }
  return "OK";
}

void SingleInstance::Close() {
  // The server stops before the lock is let go. The other way round, a new start could take the
  // lock and open its own server on the same path while this one still served it.
  server_.Close();
  lock_.Release();
}

bool LaunchCompanionDaemon(const std::string& path) {
  if (path.empty() || ::access(path.c_str(), X_OK) != 0) return false;
  // Double fork: the daemon is re-parented to init, so it outlives us and never becomes our
  // zombie. Between fork and exec only async-signal-safe calls are made.
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::setsid();
    if (::fork() == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      // execv returns only on failure; the grandchild then falls through to the same _exit as its
      // parent.
      char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
      ::execv(path.c_str(), argv);
    }
    ::_exit(0);
  }
  int status = 0;
  // This waits for the middle child, which exits right after its own fork, so the wait does not
  // depend on the daemon. An interrupted waitpid is tried again.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace keysmith::app
