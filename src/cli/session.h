#pragma once
// What the keysmithctl commands that talk to the keyboard share: the connection (made once, as
// the connection monitor makes it), the per-user device session lock held for the whole run so a
// running keysmith's frames never mix with ours, the editing copy, and the apply.
//
// Edits go through the working profile file and the apply, as in the window. `--no-apply` keeps
// the edit pending: the editing copy is saved to the working profile file and a marker file
// ("keysmithctl-pending" in the data folder) says so; the next command then starts from that file
// instead of re-reading the keyboard, and `apply` writes it.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/base/app_state.h"
#include "cli/command.h"
#include "platform/device_session_lock.h"
#include "platform/paths.h"
#include "platform/preferences.h"
#include "storage/language.h"

namespace keysmith::cli {

class Session {
 public:
  explicit Session(const Context& ctx);
  ~Session();

  // Finds and opens the keyboard. kExitOk, or kExitNoKeyboard (message printed).
  int Connect();
  // Connect() and the editing copy (pending edits, else rebuilt from the keyboard, and the
  // working profile file with it). A command that means to edit passes `forEdit`: the file is
  // then written once, by Commit with the edit in it; should the command end before it
  // stores anything (a refused argument, an apply that sent nothing), the session writes the
  // keyboard's configuration to the file on its end instead, so the file never stays behind
  // the keyboard.
  int ConnectAndLoad(bool forEdit = false);
  // After an edit of the editing copy: apply it, or keep it pending with --no-apply (kExitFailure,
  // with what could not be stored, when it cannot be kept). An edit of a
  // profile that is not the keyboard's active one is applied with all three profiles' tables, as
  // a restore is: the window's apply writes only the active profile, and the next command reads
  // the keyboard back, so the edit would otherwise be lost. So is an edit made on top of pending
  // edits, which may be in any profile (as `apply` writes them).
  int Commit(bool noApply, bool allProfiles = false);
  // The apply itself (the `apply` command): a no-op success when nothing is pending. The edit
  // is kept pending only when frames went out and not all of them landed (kExitNoAnswer); an
  // edit that does not fit, or an apply that could not start, stores nothing.
  int Apply(bool allProfiles = false);

  bool pending() const { return state_.pendingChanges; }
  app::AppState& state() { return state_; }
  model::Configuration& config() { return state_.configuration; }
  const platform::UserPaths& user() const { return user_; }
  const model::TextLookup& texts() const { return *texts_; }
  // Prints a language text for the user on stderr ("keysmithctl: TEXT").
  void Show(std::string_view key) const;
  bool progress() const { return progress_; }

 private:
  std::string PendingMarker() const;
  // Saves the editing copy as the pending edit (working profile file and marker).
  int KeepPending();
  // Writes the editing copy to the working profile file, unless it holds it already.
  bool SaveEditingCopy();
  // kExitFailure with a message naming `what` and the reason in errno.
  int StoreFailed(const std::string& what) const;
  const Context& ctx_;
  app::AppState& state_;
  platform::UserPaths user_;
  platform::ProgramPaths program_;
  std::unique_ptr<platform::Preferences> preferences_;
  std::unique_ptr<storage::LanguageFiles> texts_;
  std::unique_lock<platform::DeviceSessionLock> lock_;
  bool progress_ = false;
  bool connected_ = false;
  // The keyboard's configuration as read by ConnectAndLoad(true), while the working profile
  // file has not been written to follow it.
  std::optional<model::ConfigurationCopy> owedMirror_;
  bool fileHoldsEditingCopy_ = false;  // since the editing copy was last changed
  bool loadedPending_ = false;  // the editing copy holds pending edits of earlier commands
};


}  // namespace keysmith::cli
