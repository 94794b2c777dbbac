#pragma once
// The profile-file operations that talk to the keyboard: rebuilding the working profile file
// from what the keyboard holds, loading it as the editing copy, and export and import of backup
// files (an import writes all three profiles to the keyboard).

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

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

// Reads the three profiles' key tables and the macro image from the keyboard and writes them as
// a profile file at `path`. Nothing is written unless every read succeeded; false then, and also
// when the active profile is unknown.
bool BuildWorkingProfileFromKeyboard(AppState& state, const std::filesystem::path& path,
                                     std::u16string_view newMacroPrefix);

// The device and file half of LoadWorkingProfile, which touches no view and may run off the UI
// thread: rebuilds the working profile file from the keyboard and loads it as the editing copy
// (an empty editing copy when that cannot be done). True when it came from the keyboard.
bool RebuildEditingCopyFromKeyboard(const ProfileFlowEnv& env);

// Rebuilds the working profile file from the keyboard and makes it the editing copy; an empty
// editing copy when that cannot be done. Unless keepApply, the Apply button is disabled.
// True when the editing copy came from the keyboard.
bool LoadWorkingProfile(const ProfileFlowEnv& env, bool keepApply);

// Writes the editing copy to a backup file.
bool ExportProfile(AppState& state, const std::filesystem::path& path);

enum class ImportOutcome { applied, applyFailed, refused };
// Validates the file, loads it as the editing copy, saves the working profile file and writes all
// three profiles to the keyboard; the Apply button ends disabled whatever the transfers gave.
// A refused file leaves the editing copy as it was and shows "MAIN_PROMPT_INPORT".
ImportOutcome ImportProfile(const ProfileFlowEnv& env, const std::filesystem::path& path);

}  // namespace keysmith::app
