#pragma once
// What the main window's panels need from the application core: the active profile, pending
// changes, apply, the editing copy, the Flip setting and the dialogs. The program wires it to the
// application core; tests to a recording fake over the emulated keyboard.
#include <functional>
#include <string_view>
#include <vector>

#include "app/base/device_write.h"

namespace keysmith::app {

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // The keyboard's active profile (cached; -1 when unknown) and its change.
  virtual int GetActiveProfile() = 0;
  virtual void SetActiveProfile(int index) = 0;
  // The main window's pending-changes flag or the profile manager's.
  virtual bool PendingChanges() = 0;
  virtual void SetPendingChanges(bool pending) = 0;
  // The Apply handler (command 1006): writes the editing copy to the keyboard.
  virtual void Apply() = 0;
  // The same for a flow that goes on afterwards: `then` runs on the UI thread once the apply has
  // ended. The desktop runs the transfer on its device worker behind the busy animation, so
  // `then` may run later, from the event loop; by default everything runs at once.
  virtual void ApplyThen(std::function<void()> then) {
    Apply();
    if (then) then();
  }
  // Device exchanges that touch no view (`job`), then `then` on the UI thread. Like ApplyThen,
  // the desktop runs `job` on its device worker; by default both run at once.
  virtual void RunDeviceJob(std::function<void()> job, std::function<void()> then) {
    if (job) job();
    if (then) then();
  }
  // The small writes of the lighting and colour panels, in order. The desktop queues them on its
  // device worker without refusing input (a waiting write of the same bytes is replaced); by
  // default they are sent at once, in one bracketed transfer.
  virtual void QueueDeviceWrites(std::vector<DeviceWrite> writes) { SendDeviceWrites(writes); }
  // A short device read of a panel (`job`, touching no view), then `then` on the UI thread. The
  // desktop runs `job` on its device worker after the writes queued before it, without the busy
  // state; by default both run at once.
  virtual void RunDeviceRead(std::function<void()> job, std::function<void()> then) {
    if (job) job();
    if (then) then();
  }
  // Something the user must hear about (a language text): a message box while the window is on
  // screen, else, in the desktop, a message from the tray icon. By default nothing is said.
  virtual void Tell(std::string_view /*textKey*/) {}
  // After the keyboard's active profile was changed from elsewhere (the profile manager): the
  // window shows it, with its profile button, lighting, report rate and keys.
  virtual void ShowActiveProfile() {}
  // Discards the pending key changes: the editing copy is reloaded from the working profile file.
  virtual void ReloadEditingCopy() = 0;
  // Rebuilds the working profile file from the keyboard and loads it as the editing copy.
  virtual void LoadWorkingProfile() = 0;
  // Clears the active profile's key records of the G keys and the 105 keyboard keys in the
  // editing copy and sets the pending-changes flag.
  virtual void ClearProfileAssignments() = 0;
  // After the keyboard's active profile was selected without pending changes: when the profile
  // manager lists profiles, it selects row `index` and disables its own Apply button.
  virtual void ProfileManagerFollows(int index) = 0;
  // The profiles button's caption (the active profile's name).
  virtual void RefreshProfileCaption() = 0;
  // Redraws every key button's assignment images (and tips) from the editing copy.
  virtual void RedrawKeyAssignments() = 0;
  // Whether the active profile's record of G key j (0..8) in the editing copy is present.
  virtual bool GKeyAssigned(int j) = 0;
  // The Flip setting ("PROFILES" / "Flip").
  virtual int ReadFlip() = 0;
  virtual void WriteFlip(int flip) = 0;
  // Window shutdown (close button): hide, free, end the dialog.
  virtual void Shutdown() = 0;
  // Opens the profile manager dialog modally.
  virtual void OpenProfileManager() = 0;
  // Backup menu commands (restore from / write a backup file) and kCommandUpdateDialog (the
  // update and backup dialog).
  virtual void RunBackupCommand(int command) = 0;
};

}  // namespace keysmith::app
