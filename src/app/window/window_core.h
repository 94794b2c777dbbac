#pragma once
// The one composition root of the main window's logic: the application core's half
// (CoreWindowHost), the Apply handler and the window logic (MainWindow), built together over one
// AppState, one view and one set of user files. The desktop program (Desktop) and keysmithctl's
// headless window (HeadlessMainWindow) both build their window through it.

#include <filesystem>
#include <string_view>

#include "app/link/apply.h"
#include "app/window/core_window_host.h"
#include "app/window/main_window.h"
#include "app/link/profile_flows.h"
#include "app/base/ui_thread.h"
#include "app/base/view.h"
#include "model/text_lookup.h"
#include "platform/paths.h"
#include "storage/user_data_files.h"

namespace keysmith::app {

class AppState;

struct WindowCoreSetup {
  platform::UserPaths user;
  std::filesystem::path colourTemplate;
  MainWindowLinks links;
  // When set, the message boxes that an apply or a profile-file flow asks for while it holds
  // EditLock / ActiveLock are posted to the UI thread and shown after the handler has returned,
  // so no lock is held while a modal box runs its event loop. Empty: shown at once (keysmithctl's
  // NullView never waits).
  PostToUi post;
};

class WindowCore {
 public:
  // `shell` holds what only the desktop or its dialogs can do; the callbacks it leaves empty are
  // filled here: the key buttons' assignment look (redrawKeyAssignments), the Flip setting of
  // the preferences file (readFlip, writeFlip), the backup menu over a file question
  // (runBackupCommand), a message box for tell and the window's showActiveProfile. Others stay
  // empty (nothing happens).
  WindowCore(AppState& state, View& view, const model::TextLookup& texts,
             storage::UserDataFiles& files, WindowCoreSetup setup, WindowShell shell = {});
  WindowCore(const WindowCore&) = delete;
  WindowCore& operator=(const WindowCore&) = delete;

  AppState& state() { return state_; }
  View& view() { return view_; }
  const model::TextLookup& texts() const { return texts_; }
  MainWindow& window() { return window_; }
  const MainWindow& window() const { return window_; }
  CoreWindowHost& host() { return host_; }
  ApplyHandler& apply() { return apply_; }
  const ProfileFlowEnv& flows() const { return host_.flows(); }
  const WindowCoreSetup& setup() const { return setup_; }

  // A message box with an OK button and the language text of `textKey`.
  void ShowText(std::string_view textKey);
  // The same with the text given; posted when the setup has a post function.
  void ShowMessageLater(std::string_view textKey, std::string text);
  // Redraws the key buttons' look from the editing copy for the keyboard's active profile.
  void ShowKeyAssignments();
  // Backup menu: asks for a file, then restores from it (after asking whether to overwrite the
  // keyboard) or writes the editing copy to it, and says what it did.
  void RunBackupCommand(int command);
  // The restore's question before it overwrites all three profiles on the keyboard: true to go on.
  bool ConfirmRestore(const std::string& path);
  // After a restore: says that it was written ("MAIN_RESTORE_DONE"); the other outcomes have
  // shown their own messages already.
  void ReportRestore(ImportOutcome outcome, const std::string& path);

 private:
  AppState& state_;
  View& view_;
  const model::TextLookup& texts_;
  WindowCoreSetup setup_;
  ApplyHandler apply_;
  CoreWindowHost host_;
  MainWindow window_;
};

// The Flip setting ("PROFILES" / "Flip" of the preferences file; 0 when absent).
int ReadFlipSetting(const platform::UserPaths& user);
bool WriteFlipSetting(const platform::UserPaths& user, int flip);

}  // namespace keysmith::app
