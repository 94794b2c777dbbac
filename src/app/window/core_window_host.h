#pragma once
// The main window's WindowHost as the program wires it: the application-core half (active
// profile, pending changes, apply, working profile, editing copy) is done here; what only the
// window or its dialogs can do is handed to the callbacks of WindowShell.

#include <functional>

#include "app/link/apply.h"
#include "app/base/main_window_ports.h"
#include "app/link/profile_flows.h"

namespace keysmith::app {

struct WindowShell {
  std::function<void(int)> profileManagerFollows;
  std::function<void()> refreshProfileCaption;
  std::function<void()> redrawKeyAssignments;
  std::function<int()> readFlip;
  std::function<void(int)> writeFlip;
  std::function<void()> shutdown;
  std::function<void()> openProfileManager;
  std::function<void(int)> runBackupCommand;
  std::function<void()> openUpdateDialog;  // kCommandUpdateDialog, when the desktop has the dialog
  std::function<void(std::string_view)> tell;  // WindowHost::Tell
  std::function<void()> showActiveProfile;     // WindowHost::ShowActiveProfile
  // WindowHost::ApplyThen and RunDeviceJob off the UI thread (the desktop's device worker);
  // empty: at once, on the caller's thread.
  std::function<void(std::function<void()>)> applyThen;
  std::function<void(std::function<void()>, std::function<void()>)> runDeviceJob;
  // WindowHost::QueueDeviceWrites and RunDeviceRead on the device worker; empty: at once.
  std::function<void(std::vector<DeviceWrite>)> queueDeviceWrites;
  std::function<void(std::function<void()>, std::function<void()>)> runDeviceRead;
};

class CoreWindowHost final : public WindowHost {
 public:
  // `flows.refreshKeyButtons` and `flows.setPendingChanges` are filled in here.
  CoreWindowHost(AppState& state, ApplyHandler& apply, ProfileFlowEnv flows, WindowShell shell);

  int GetActiveProfile() override;
  void SetActiveProfile(int index) override;
  bool PendingChanges() override { return apply_.PendingChanges(); }
  void SetPendingChanges(bool pending) override { apply_.SetPendingChanges(pending); }
  void Apply() override { apply_.Apply(); }
  void ApplyThen(std::function<void()> then) override;
  void RunDeviceJob(std::function<void()> job, std::function<void()> then) override;
  void QueueDeviceWrites(std::vector<DeviceWrite> writes) override;
  void RunDeviceRead(std::function<void()> job, std::function<void()> then) override;
  void ReloadEditingCopy() override;
  void LoadWorkingProfile() override;
  void ClearProfileAssignments() override;
  bool GKeyAssigned(int j) override;
  void ProfileManagerFollows(int index) override { Call(shell_.profileManagerFollows, index); }
  void RefreshProfileCaption() override { Call(shell_.refreshProfileCaption); }
  void RedrawKeyAssignments() override { Call(shell_.redrawKeyAssignments); }
  int ReadFlip() override { return shell_.readFlip ? shell_.readFlip() : 0; }
  void WriteFlip(int flip) override { Call(shell_.writeFlip, flip); }
  void Shutdown() override { Call(shell_.shutdown); }
  void OpenProfileManager() override { Call(shell_.openProfileManager); }
  void RunBackupCommand(int command) override { Call(shell_.runBackupCommand, command); }
  void Tell(std::string_view textKey) override { Call(shell_.tell, textKey); }
  void ShowActiveProfile() override { Call(shell_.showActiveProfile); }

  const ProfileFlowEnv& flows() const { return flows_; }

 private:
  template <typename F, typename... A>
  static void Call(const F& f, A... a) {
    if (f) f(a...);
  }
  AppState& state_;
  ApplyHandler& apply_;
  ProfileFlowEnv flows_;
  WindowShell shell_;
};

}  // namespace keysmith::app
