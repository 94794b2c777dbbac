/*
 * Builds the main window's parts and supplies the callbacks that join them. Members are
 * initialised in their declared order: apply_, then host_, which takes apply_, then window_, which
 * takes host_. Messages from an apply or a profile flow pass through ShowMessageLater, which may
 * post them, while the backup menu uses the view directly and reports each restore or export
 * itself.
 */
#include "app/window/window_core.h"

#include <string>

#include "app/link/active_profile.h"
#include "app/base/app_state.h"
#include "app/window/key_looks.h"
#include "model/text_format.h"
#include "platform/ini_file.h"
#include "storage/profile_file.h"

namespace keysmith::app {
namespace {

constexpr std::string_view kPreferencesSection = "PROFILES";
constexpr std::string_view kFlipKey = "Flip";

}  // namespace

int ReadFlipSetting(const platform::UserPaths& user) {
  return platform::ParseLeadingInt(
      platform::ReadIniString(user.PreferencesFile(), kPreferencesSection, kFlipKey, "0"));
}

bool WriteFlipSetting(const platform::UserPaths& user, int flip) {
  std::error_code ec;
  // The error_code overload puts a failure in ec instead of throwing. The function's result is
  // that of the write alone.
  std::filesystem::create_directories(user.configFolder, ec);
  return platform::WriteIniString(user.PreferencesFile(), kPreferencesSection, kFlipKey,
                                  std::to_string(flip));
}

WindowCore::WindowCore(AppState& state, View& view, const model::TextLookup& texts,
                       storage::UserDataFiles& files, WindowCoreSetup setup, WindowShell shell)
    : state_(state),
      view_(view),
      texts_(texts),
      setup_(std::move(setup)),
      apply_(state, view,
             [this](std::string_view key) {
               // The text is looked up when the message is asked for, so a posted box shows the
               // wording of that moment.
               ShowMessageLater(key, texts_.Text(model::kTextSection, key));
             },
             [this] { return storage::SaveWorkingProfile(setup_.user, state_.configuration, false); }),
      host_(state, apply_,
            ProfileFlowEnv{state, setup_.user, setup_.colourTemplate, texts,
                           [this](std::string_view key, const std::string& text) {
                             ShowMessageLater(key, text);
                           },
                           {}, {}},
            [&] {
              // This lambda runs at once, while host_ is being initialised. The callbacks stored
              // here capture only this, not the shell parameter, so they stay valid after the
              // constructor returns.
              if (!shell.redrawKeyAssignments) shell.redrawKeyAssignments = [this] { ShowKeyAssignments(); };
              if (!shell.readFlip) shell.readFlip = [this] { return ReadFlipSetting(setup_.user); };
              if (!shell.writeFlip) shell.writeFlip = [this](int f) { WriteFlipSetting(setup_.user, f); };
              if (!shell.runBackupCommand) shell.runBackupCommand = [this](int c) { RunBackupCommand(c); };
              if (!shell.tell) shell.tell = [this](std::string_view key) { ShowText(key); };
              // window_ is initialised after host_, so this callback must not be called before the
              // constructor has finished.
              if (!shell.showActiveProfile) {
                shell.showActiveProfile = [this] { window_.profiles().ShowActiveProfile(); };
              }
              // shell is captured by reference, so a plain return would copy it; the move is
              // needed to hand it over.
              return std::move(shell);
            }()),
      window_(view, texts, files, host_, setup_.links) {}

void WindowCore::ShowText(std::string_view textKey) {
  view_.ShowMessage(textKey, texts_.Text(model::kTextSection, textKey), MessageButtons::ok);
}

void WindowCore::ShowMessageLater(std::string_view textKey, std::string text) {
  if (!setup_.post) {
    view_.ShowMessage(textKey, text, MessageButtons::ok);
    return;
  }
  // The box is shown after the caller has returned, so the lambda owns copies of both strings. It
  // also holds this, so the WindowCore must outlive every posted message.
  setup_.post([this, key = std::string(textKey), text = std::move(text)] {
    view_.ShowMessage(key, text, MessageButtons::ok);
  });
}

void WindowCore::ShowKeyAssignments() {
  // The app:: is needed: inside the class the plain name finds this member, which takes no
  // arguments.
  app::ShowKeyAssignments(view_, texts_, state_.configuration, GetActiveProfile(state_));
}

void WindowCore::RunBackupCommand(int command) {
  if (command == cmd::kMenuRestoreBackup) {
    const auto path = view_.ChooseFile(FileChoice::restoreBackup);
    // A cancelled file question gives no path and ends here without the confirmation. The import
    // runs first, as its outcome is ReportRestore's argument.
    if (path && ConfirmRestore(*path)) ReportRestore(ImportProfile(flows(), *path), *path);
  } else if (command == cmd::kMenuWriteBackup) {
    if (const auto path = view_.ChooseFile(FileChoice::writeBackup)) {
      // Reached only once a path is chosen, so cancelling leaves the data folder untouched.
      storage::PrepareDataFolder(setup_.user, setup_.colourTemplate);
      const std::string_view key =
          ExportProfile(state_, *path) ? "MAIN_BACKUP_DONE" : "MAIN_BACKUP_FAILED";
      // The same key names the message and selects its text, so a failed export shows
      // MAIN_BACKUP_FAILED with the path filled in.
      view_.ShowMessage(key, model::FormatText(texts_.Text(model::kTextSection, key), {*path}),
                        MessageButtons::ok);
    }
  }
}

bool WindowCore::ConfirmRestore(const std::string& path) {
  constexpr std::string_view key = "MAIN_RESTORE_CONFIRM";
  // Only an explicit yes lets the restore go on; any other answer counts as no.
  return view_.ShowMessage(key, model::FormatText(texts_.Text(model::kTextSection, key), {path}),
                           MessageButtons::yesNo) == MessageAnswer::yes;
}

void WindowCore::ReportRestore(ImportOutcome outcome, const std::string& path) {
  if (outcome != ImportOutcome::applied) return;
  constexpr std::string_view key = "MAIN_RESTORE_DONE";
  view_.ShowMessage(key, model::FormatText(texts_.Text(model::kTextSection, key), {path}),
                    MessageButtons::ok);
}

}  // namespace keysmith::app
