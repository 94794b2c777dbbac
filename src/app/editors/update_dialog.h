#pragma once
// The update and backup dialog: puts the keyboard into its boot mode and starts the outside
// firmware update program the user picked, or backs the editing copy up into a profile file.
// The dialog's own messages are fixed texts, not taken from the language file.

#include <filesystem>
#include <string>
#include <string_view>

#include "app/base/dialog_view.h"
#include "model/text_lookup.h"

namespace keysmith::platform {
class Preferences;
}

namespace keysmith::app {

class AppState;

namespace udctl {
inline constexpr ControlId kOk = 1;
inline constexpr ControlId kCancel = 2;
inline constexpr ControlId kUpdate = 1147;
inline constexpr ControlId kCaption = 1179;
inline constexpr ControlId kProgramPath = 1178;
inline constexpr ControlId kCancelUpdate = 1180;
inline constexpr ControlId kOpen = 1181;
inline constexpr ControlId kBackup = 1182;
}  // namespace udctl

// Fixed texts of the dialog's message boxes (the trailing blanks belong to them), with the keys
// under which the view is told about them.
inline constexpr std::string_view kUpdateNoFileKey = "UPDATE_NO_FILE";
inline constexpr std::string_view kUpdateNoFileText = "请选择正确的更新文件! ";
inline constexpr std::string_view kUpdateNoBootKey = "UPDATE_NO_BOOT";
inline constexpr std::string_view kUpdateNoBootText = "无法进入Boot模式! ";
inline constexpr std::string_view kUpdateNoStartKey = "UPDATE_NO_START";
inline constexpr std::string_view kUpdateNoStartText = "无法执行更新文件! ";
inline constexpr std::string_view kBackupDoneKey = "UPDATE_BACKUP_DONE";
inline constexpr std::string_view kBackupDoneText = "备份成功!";
inline constexpr std::string_view kBackupFailedKey = "UPDATE_BACKUP_FAILED";
inline constexpr std::string_view kBackupFailedText = "备份失败,请重新备份!";
// The question before the keyboard is put into boot mode (a language text): in boot mode the
// keyboard types nothing until the update program has run.
inline constexpr std::string_view kUpdateBootConfirmKey = "UPDATE_BOOT_CONFIRM";

// The settings value (program section) that keeps the chosen update program between openings.
inline constexpr std::string_view kUpdateProgramValue = "UpdateProgram";

struct UpdateDialogEnv {
  AppState& state;  // the editing copy for the backup
  const model::TextLookup& texts;
  platform::Preferences& preferences;
  ProgramLauncher& launcher;
  std::filesystem::path packageFolder;  // where the update programs are shipped
};

class UpdateDialog {
 public:
  UpdateDialog(DialogView& view, UpdateDialogEnv env);

  void Open();
  void OnCommand(ControlId id);
  std::string programPath() const;

 private:
  void SetProgramPath(const std::string& path);
  void ChooseProgram();
  void Update();
  void Backup();
  void Show(std::string_view key, std::string_view text);

  DialogView& ui_;
  UpdateDialogEnv env_;
};

}  // namespace keysmith::app
