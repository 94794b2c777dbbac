#include "app/frame/startup.h"

#include <mutex>

#include "app/base/app_state.h"
#include "app/base/main_window_port.h"
#include "device/keyboard_link.h"
#include "model/configuration.h"
#include "storage/profile_file.h"
#include "storage/user_data_files.h"

namespace keysmith::app {

Application::Application(AppState& state, StartupPaths paths)
    : state_(state),
      paths_(std::move(paths)),
      instance_(state, paths_.runtimeDirectory),
      monitor_(state),
      reader_(state) {}

bool Application::Start(const std::vector<std::string>& args) {
  if (instance_.Settle(args) == SingleInstance::Decision::exit) return false;
  state_.instance = &instance_;
  LaunchCompanionDaemon(paths_.daemon.string());
  return true;
}

void Application::WindowInitialised(MainWindowPort* window) {
  state_.mainWindow = window;
  reader_.Start();
  monitor_.Start();
  storage::MakeEmptyEditingCopy(state_.configuration);
  storage::PrepareDataFolder(paths_.user, paths_.colourTemplate);
}

void Application::ShutDown(const std::function<void(bool)>& setPending) {
  ReleaseInstance();
  if (setPending) setPending(false);
  FreeCopies();
}

void Application::ReleaseInstance() { instance_.Close(); }

void Application::HaltDeviceWork() {
  monitor_.RequestStop();
  device::KeyboardLink& link = device::KeyboardLink::Instance();
  // Sealed, not only closed: the monitor may be between its stop check and a scan that would
  // open the gate again. It stays sealed until the device threads have ended.
  link.SealGate();
  // The read under way ends now; with the gate closed its exchange tries no further.
  link.device().CancelPendingReads();
}

void Application::FreeCopies() {
  model::Configuration& config = state_.configuration;
  {
    std::lock_guard edit(config.EditLock());
    config.Editing() = model::ConfigurationCopy();
  }
  {
    std::lock_guard active(config.ActiveLock());
    config.Active() = model::ConfigurationCopy();
  }
}

void Application::StopDeviceThreads() {
  monitor_.Stop();
  reader_.Stop();
  state_.mainWindow = nullptr;
  // Nothing of this program exchanges frames any more: the link is closed, not sealed, for
  // whatever uses it next in this process.
  device::KeyboardLink::Instance().UnsealGate();
}

}  // namespace keysmith::app
