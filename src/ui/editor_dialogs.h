#pragma once
// The editors as the main window opens them: the key editor on a key button, the profile
// manager on the profiles button, the update and backup dialog on command 32780, the rules dialog
// from the backup menu. One object for
// the life of the main window, so the key editor keeps its generated-name counter between
// openings. The main window wires its View::OpenKeyEditor, WindowShell::openProfileManager,
// profileManagerFollows and refreshProfileCaption and its update command here.

#include <QRect>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/editors/rules_dialog.h"
#include "app/window/core_window_host.h"
#include "app/base/view.h"
#include "model/text_lookup.h"
#include "platform/paths.h"
#include "ui/qt_program_launcher.h"

namespace keysmith::platform {
class Preferences;
}
namespace keysmith::app {
class AppState;
class WindowHost;
}  // namespace keysmith::app

namespace keysmith::ui {

class KeyEditorDialog;
class ProfileManagerDialog;
class UpdateDialogWindow;
class RulesDialogWindow;

struct EditorDialogsEnv {
  app::AppState& state;
  app::WindowHost& host;
  const model::TextLookup& texts;
  platform::Preferences& preferences;
  platform::UserPaths user;
  platform::ProgramPaths program;
  // The rules dialog's open windows and the follower's status (the desktop's).
  std::function<std::vector<storage::FocusedWindow>()> openWindows;
  std::function<app::FocusFollowerStatus()> followStatus;
};

class EditorDialogs {
 public:
  // `parent` gives the main window the dialogs open above (it builds it when there is none).
  EditorDialogs(EditorDialogsEnv env, std::function<QWidget*()> parent);
  ~EditorDialogs();

  // Modal; return when the dialog is closed. `button` is the key button's screen rectangle.
  void OpenKeyEditor(const app::KeyEditorRequest& request, const QRect& button);
  void OpenProfileManager();
  void OpenUpdateDialog();
  void OpenRulesDialog();
  // The follower's status changed: an open rules dialog shows it.
  void RefreshRulesStatus();
  // After a profile selection without pending changes: the open profile manager follows it.
  void ProfileManagerFollows(int profile);
  // The main window's profiles button: caption and tip from the keyboard's active profile.
  void RefreshProfileCaption(app::View& mainView);
  // The keyboard went away or the program ends: every open editor is cancelled.
  void CloseAll();
  // The main window is about to go: the dialogs made above it go first (they are made again,
  // afresh, when next opened).
  void Release();
  // The dialogs' share of the main window's shell: opening the profile manager, the manager
  // following a profile selection and the profiles button's caption on `mainView`.
  app::WindowShell DialogShell(app::View& mainView);

  KeyEditorDialog& keyEditor();
  ProfileManagerDialog& profileManager();
  UpdateDialogWindow& updateDialog();
  RulesDialogWindow& rulesDialog();

 private:
  QWidget* Parent() const;

  EditorDialogsEnv env_;
  std::function<QWidget*()> parent_;
  QtProgramLauncher launcher_;
  std::unique_ptr<KeyEditorDialog> keyEditor_;
  std::unique_ptr<ProfileManagerDialog> profileManager_;
  std::unique_ptr<UpdateDialogWindow> updateDialog_;
  std::unique_ptr<RulesDialogWindow> rulesDialog_;
};

// Milliseconds of the steady clock, the recorder's measure of the pauses between keys.
std::uint64_t SteadyMilliseconds();

}  // namespace keysmith::ui
