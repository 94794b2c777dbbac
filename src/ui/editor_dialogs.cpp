/*
 * Makes the four editor dialogs on first use and keeps each for later openings until Release
 * destroys it. The Open functions go through accessors that build a missing dialog, while
 * RefreshRulesStatus, ProfileManagerFollows and CloseAll test the pointer and so never create one.
 * The dialogs are owned here but have the main window as parent, so they must be gone before that
 * window is destroyed.
 */
#include "ui/editor_dialogs.h"

#include <chrono>

#include "app/base/main_window_ports.h"
#include "app/editors/profile_manager.h"
#include "ui/key_editor_dialog.h"
#include "storage/focus_rules.h"
#include "ui/profile_manager_dialog.h"
#include "ui/rules_dialog_window.h"
#include "ui/update_dialog_window.h"

namespace keysmith::ui {

// Setting the system time does not move the steady clock, so the difference between two readings
// is a true duration; a single reading is no date.
std::uint64_t SteadyMilliseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// The environment holds references to the state, host, texts and preferences, all of which must
// outlive this object.
EditorDialogs::EditorDialogs(EditorDialogsEnv env, std::function<QWidget*()> parent)
    : env_(std::move(env)), parent_(std::move(parent)) {}

// Defined here because deleting the dialogs needs their complete types, which the header only
// forward-declares.
EditorDialogs::~EditorDialogs() = default;

KeyEditorDialog& EditorDialogs::keyEditor() {
  if (!keyEditor_) {
    keyEditor_ = std::make_unique<KeyEditorDialog>(
        app::KeyEditorEnv{env_.state, env_.host, env_.texts, env_.preferences, launcher_,
                          SteadyMilliseconds},
        env_.program.folder, env_.program.HelpFile(), Parent());
  }
  return *keyEditor_;
}

ProfileManagerDialog& EditorDialogs::profileManager() {
  if (!profileManager_) {
    profileManager_ = std::make_unique<ProfileManagerDialog>(
        app::ProfileManagerEnv{env_.texts, env_.preferences, env_.host, env_.user,
                               env_.program.ColourTemplateFile()},
        env_.program.folder, Parent());
  }
  return *profileManager_;
}

UpdateDialogWindow& EditorDialogs::updateDialog() {
  if (!updateDialog_) {
    updateDialog_ = std::make_unique<UpdateDialogWindow>(
        app::UpdateDialogEnv{env_.state, env_.texts, env_.preferences, launcher_,
                             env_.program.PackageFolder()},
        env_.program.folder, Parent());
  }
  return *updateDialog_;
}

RulesDialogWindow& EditorDialogs::rulesDialog() {
  if (!rulesDialog_) {
    rulesDialog_ = std::make_unique<RulesDialogWindow>(
        app::RulesDialogEnv{env_.texts, storage::FocusRulesFile(env_.user.configFolder),
                            env_.openWindows, env_.followStatus},
        env_.program.folder, Parent());
  }
  return *rulesDialog_;
}

void EditorDialogs::OpenRulesDialog() { rulesDialog().Run(); }

void EditorDialogs::RefreshRulesStatus() {
  // Testing the pointer first keeps a status change from building the dialog.
  if (rulesDialog_ && rulesDialog_->isVisible()) rulesDialog_->dialog().RefreshStatus();
}

void EditorDialogs::OpenKeyEditor(const app::KeyEditorRequest& request, const QRect& button) {
  keyEditor().Run(request, button);
}

void EditorDialogs::OpenProfileManager() { profileManager().Run(); }

void EditorDialogs::OpenUpdateDialog() { updateDialog().Run(); }

void EditorDialogs::ProfileManagerFollows(int profile) {
  // Only existence is tested, so a manager that was made and is now hidden is told as well.
  if (profileManager_) profileManager_->manager().Follow(profile);
}

void EditorDialogs::RefreshProfileCaption(app::View& mainView) {
  // The app:: qualifier selects the free function; without it the name would find this member.
  app::RefreshProfileCaption(mainView, env_.texts, env_.host.GetActiveProfile(), env_.user);
}

app::WindowShell EditorDialogs::DialogShell(app::View& mainView) {
  app::WindowShell shell;
  shell.openProfileManager = [this] { OpenProfileManager(); };
  shell.profileManagerFollows = [this](int profile) { ProfileManagerFollows(profile); };
  // Captures the view by reference, so the shell must not be used once the view or this object is
  // gone.
  shell.refreshProfileCaption = [this, &mainView] { RefreshProfileCaption(mainView); };
  return shell;
}

// The call may build the main window, so it is made only while a dialog is being created.
QWidget* EditorDialogs::Parent() const { return parent_ ? parent_() : nullptr; }

void EditorDialogs::Release() {
  // References handed out by the accessors dangle after this, and no dialog may still be inside
  // its modal Run.
  keyEditor_.reset();
  profileManager_.reset();
  updateDialog_.reset();
  rulesDialog_.reset();
}

// Rejecting ends a dialog but keeps the object, so its Run can still return through it; Release is
// what destroys.
void EditorDialogs::CloseAll() {
  if (keyEditor_ && keyEditor_->isVisible()) keyEditor_->reject();
  if (profileManager_ && profileManager_->isVisible()) profileManager_->reject();
  if (updateDialog_ && updateDialog_->isVisible()) updateDialog_->reject();
  if (rulesDialog_ && rulesDialog_->isVisible()) rulesDialog_->reject();
}

}  // namespace keysmith::ui
