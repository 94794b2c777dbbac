#pragma once
// The profile-file operations that talk to the keyboard: rebuilding the working profile file
// from what the keyboard holds, loading it as the editing copy, and export and import of backup
// files (an import writes all three profiles to the keyboard).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/configuration.h"
#include "platform/paths.h"

namespace keysmith::model {
class TextLookup;
}

namespace keysmith::app {

class AppState;

struct ProfileFlowEnv {
  AppState& state;
  platform::UserPaths user;
  std::filesystem::path colourTemplate;  // for making the data folder ready
  const model::TextLookup& texts;
  // A message box with an OK button: the language key and the text to show (already filled in).
  std::function<void(std::string_view key, const std::string& text)> show;
  // Redraws the key buttons from the editing copy (the caller holds EditLock while it runs).
  std::function<void()> refreshKeyButtons;
  // The setter of the pending-changes flag (and the Apply button).
  std::function<void(bool)> setPendingChanges;
};

// Why the working profile could not be made from the keyboard.
enum class WorkingProfileProblem {
  none,
  keyboard,  // a read failed or did not go cleanly (or the active profile is unknown)
  storage,   // the data folder or the file could not be written or read back
};

// The three profiles' key tables and the macro image, read from the keyboard; nothing when a read
// failed or did not go cleanly (see device::ExchangeWatch), or the active profile is unknown.
std::optional<model::ConfigurationCopy> ReadConfigurationFromKeyboard(
    AppState& state, std::u16string_view newMacroPrefix);

// Reads the three profiles' key tables and the macro image from the keyboard and writes them as
// a profile file at `path`. Nothing is written unless every read succeeded cleanly (see
// device::ExchangeWatch); false then, and also when the active profile is unknown or the file
// cannot be written. `problem`, when given, says which. `written`, when given, receives the
// file's bytes, so a caller that loads them need not read the file back.
bool BuildWorkingProfileFromKeyboard(AppState& state, const std::filesystem::path& path,
                                     std::u16string_view newMacroPrefix,
                                     WorkingProfileProblem* problem = nullptr,
                                     std::string* written = nullptr);


// Rebuilds the working profile file from the keyboard and makes it the editing copy; an empty
// editing copy when that cannot be done. Unless keepApply, the Apply button is disabled.
// True when the editing copy came from the keyboard; otherwise `problem`, when given, says why.
bool LoadWorkingProfile(const ProfileFlowEnv& env, bool keepApply,
                        WorkingProfileProblem* problem = nullptr);

// The device and file half of LoadWorkingProfile, which touches no view and may run off the UI
// thread: rebuilds the working profile file from the keyboard and loads it as the editing copy
// (an empty editing copy when that cannot be done). True when it came from the keyboard;
// otherwise `problem`, when given, says why.
bool RebuildEditingCopyFromKeyboard(const ProfileFlowEnv& env,
                                    WorkingProfileProblem* problem = nullptr);

// The editing copy read from the keyboard, for an edit that stores the working profile file
// itself (the edit is then encoded once): like RebuildEditingCopyFromKeyboard, but the file is
// left as it is. The pending-changes flag is cleared. False, with an empty editing copy, when the
// data folder cannot be made ready (`problem` storage) or the keyboard not read (keyboard).
bool ReadEditingCopyFromKeyboard(const ProfileFlowEnv& env,
                                 WorkingProfileProblem* problem = nullptr);

// Writes the editing copy to a backup file.
bool ExportProfile(AppState& state, const std::filesystem::path& path);

enum class ImportOutcome {
  applied,
  applyFailed,  // the keyboard did not take it (it may hold part of it)
  refused,      // the file failed the checks
  tooLarge,     // its macros do not fit the keyboard: nothing sent
  notStored,    // the working profile file cannot be written: nothing sent
};
// The text shown when the working profile file cannot take a restore (%s: the file).
inline constexpr std::string_view kWorkingProfileNotStoredKey = "MAIN_PROMPT_NOT_STORED";

// Validates the file, loads it as the editing copy, stores it as the working profile file (when
// there is one) and writes all three profiles to the keyboard; when that worked, the Apply button
// is disabled. Anything else changes nothing of the program's: the editing copy goes back to what
// it was and the working profile file and the Apply button stay as they were; a working profile
// file that cannot be written stops it before anything is sent. (A restore whose frames went out
// but did not all land may have left part of the file in the keyboard: the next apply writes all
// three tables again, see AppState::KeyboardKeyTable.) A refused file shows
// "MAIN_PROMPT_INPORT", a file that cannot be stored kWorkingProfileNotStoredKey. Its messages
// are shown at the end, with no lock held.
ImportOutcome ImportProfile(const ProfileFlowEnv& env, const std::filesystem::path& path);

}  // namespace keysmith::app
