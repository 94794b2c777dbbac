#pragma once
// The process's frame without the drawing: the instance decision and the companion daemon before
// the window exists, the device threads and the empty editing copy when the window initialises,
// and the shutdown sequence's non-drawing steps. The Qt program calls these in this order:
//
//   Application app(TheAppState(), paths);
//   if (!app.Start(args)) return 0;           // a messenger: it handed OPEN or KILL over
//   ... create the window ...
//   app.WindowInitialised(&port);             // AppState knows the window; threads start
//   ... run the window ...
//   app.ShutDown(setPending);                 // from the exit command, close button or KILL

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/link/connection_monitor.h"
#include "app/link/notification_reader.h"
#include "app/frame/single_instance.h"
#include "platform/paths.h"

namespace keysmith::app {

class AppState;
class MainWindowPort;

struct StartupPaths {
  std::string runtimeDirectory;          // platform::UserRuntimeDirectory()
  std::filesystem::path daemon;          // ProgramPaths::DaemonFile()
  platform::UserPaths user;              // platform::CurrentUserPaths()
  std::filesystem::path colourTemplate;  // ProgramPaths::ColourTemplateFile()
};

class Application {
 public:
  const std::string& runtimeDirectory() const { return paths_.runtimeDirectory; }
  Application(AppState& state, StartupPaths paths);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The instance decision for the arguments after the program name, then the daemon. False: this
  // process only delivered a request (or found an instance starting) and ends with exit code 0.
  bool Start(const std::vector<std::string>& args);

  // The window has initialised: it is known to the device threads, which start now; the editing
  // copy is made empty and the data folder ready.
  void WindowInitialised(MainWindowPort* window);

  // The shutdown sequence's steps that are not drawing, in order: close the instance lock and
  // socket, disable Apply (`setPending(false)`), free the editing copy under EditLock, then the
  // active copy under ActiveLock. The device threads keep running, as in the original, until the
  // process ends; StopDeviceThreads is for tests.
  void ShutDown(const std::function<void(bool)>& setPending);
  void StopDeviceThreads();

  // The steps of ShutDown one by one, for a caller that puts its own steps in between:
  // stop serving instance requests and release the lock;
  void ReleaseInstance();
  // stop sending frames: the connection monitor is asked to end (not waited for), the link's
  // gate closes and the read under way is cut short, so the exchange under way ends after at
  // most one more read time-out and every later one fails at once;
  void HaltDeviceWork();
  // free the editing copy under EditLock, then the active copy under ActiveLock.
  void FreeCopies();

  SingleInstance& instance() { return instance_; }

 private:
  AppState& state_;
  StartupPaths paths_;
  SingleInstance instance_;
  ConnectionMonitor monitor_;
  NotificationReader reader_;
};

}  // namespace keysmith::app
