/*
 * Starts an outside update program once the keyboard is in boot mode, and exports the editing copy
 * to a backup file. The program's path lives in the preferences, not in a member: choosing writes
 * and shows it, updating reads it back. An update passes the path check, the user's consent, boot
 * mode and the start, in that order.
 */
#include "app/editors/update_dialog.h"

#include <system_error>

#include "app/base/app_state.h"
#include "app/link/profile_flows.h"
#include "device/device_commands.h"
#include "platform/preferences.h"

namespace keysmith::app {

UpdateDialog::UpdateDialog(DialogView& view, UpdateDialogEnv env) : ui_(view), env_(std::move(env)) {}

std::string UpdateDialog::programPath() const {
  return env_.preferences.GetProfileString(platform::Preferences::kProgramSection,
                                           kUpdateProgramValue, "");
}

void UpdateDialog::SetProgramPath(const std::string& path) {
  env_.preferences.WriteProfileString(platform::Preferences::kProgramSection, kUpdateProgramValue,
                                      path);
  ui_.SetText(udctl::kProgramPath, path);
}

void UpdateDialog::Open() { ui_.SetText(udctl::kProgramPath, programPath()); }

void UpdateDialog::Show(std::string_view key, std::string_view text) {
  ui_.ShowMessage(key, text, MessageButtons::ok);
}

void UpdateDialog::OnCommand(ControlId id) {
  switch (id) {
    case udctl::kOpen: ChooseProgram(); return;
    case udctl::kUpdate: Update(); return;
    // Forgets the chosen program as well as closing; the plain cancel below keeps it for the next
    // opening.
    case udctl::kCancelUpdate:
      SetProgramPath("");
      ui_.Close();
      return;
    case udctl::kBackup: Backup(); return;
    case udctl::kOk:
    case udctl::kCancel: ui_.Close(); return;
    default: return;
  }
}

void UpdateDialog::ChooseProgram() {
  // Update programs on Linux carry no particular extension.
  FileDialogRequest request{"", "(*)|*||", env_.packageFolder, "", false};
  // A cancelled file dialog gives no file, and that clears the path chosen before.
  const auto file = ui_.AskFile(request);
  SetProgramPath(file ? file->string() : std::string());
}

void UpdateDialog::Update() {
  const std::string path = programPath();
  std::error_code error;
  // With the error code, exists() answers false for a path it cannot examine instead of throwing.
  if (path.empty() || !std::filesystem::exists(path, error)) {
    Show(kUpdateNoFileKey, kUpdateNoFileText);
    return;
  }
  if (ui_.ShowMessage(kUpdateBootConfirmKey,
                      env_.texts.Text(model::kTextSection, kUpdateBootConfirmKey),
                      MessageButtons::yesNo) != MessageAnswer::yes) {
    return;
  }
  // A refused boot mode leaves the path stored, so the user can try again without choosing.
  if (device::EnterBootMode() != device::DeviceResult::ok) {
    Show(kUpdateNoBootKey, kUpdateNoBootText);
    return;
  }
  // The program runs in the package folder, where it finds the firmware shipped beside it.
  const bool started = env_.launcher.Start(path, env_.packageFolder);
  // Cleared whether or not the start worked: another try needs a new choice.
  SetProgramPath("");
  if (started) {
    ui_.Close();
  } else {
    Show(kUpdateNoStartKey, kUpdateNoStartText);
  }
}

void UpdateDialog::Backup() {
  FileDialogRequest request{"kbx", "(*.kbx)|*.kbx|(*.*)|*.*||", {}, "*.kbx", true};
  const auto file = ui_.AskFile(request);
  if (!file) return;
  if (ExportProfile(env_.state, *file)) {
    Show(kBackupDoneKey, kBackupDoneText);
  } else {
    Show(kBackupFailedKey, kBackupFailedText);
  }
}

}  // namespace keysmith::app
