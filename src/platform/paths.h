#pragma once
// Where the program's files live on Linux.
//
// Program folder (skins, language files, help, firmware packages): the folder of the executable
// when it holds Skins/, so a build tree or an unpacked copy runs as it is; otherwise the installed
// data folder <prefix>/share/keysmith/, found beside <prefix>/bin/ where the executable lives.
// Per-user data (settings file, colour files, working profile file): $XDG_DATA_HOME/NOVA ARC K7/.
// Preferences that a Windows program keeps in the registry: one file in
// $XDG_CONFIG_HOME/NOVA ARC K7/.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace keysmith::platform {

inline constexpr std::string_view kProductName = "NOVA ARC K7";

// The files beside the program.
struct ProgramPaths {
  std::filesystem::path folder;

  std::filesystem::path HelpFolder() const { return folder / "Help"; }
  std::filesystem::path HelpFile() const { return HelpFolder() / "index.html"; }
  std::filesystem::path SkinFolder() const { return folder / "Skins"; }
  std::filesystem::path MainSkinFile() const { return SkinFolder() / "Main.ini"; }
  std::filesystem::path ProfileSkinFile() const { return SkinFolder() / "Profile.ini"; }
  std::filesystem::path UpdateSkinFile() const { return SkinFolder() / "UpdateDlg.ini"; }
  std::filesystem::path CompositeSkinFile() const { return SkinFolder() / "Composite.ini"; }
  // Template of the user colour files: Skins/UserDengColor_3.userd.
  std::filesystem::path ColourTemplateFile() const;
  std::filesystem::path PackageFolder() const { return folder / "Package"; }
  std::filesystem::path DaemonFile() const { return folder / "KeyWatch"; }
  // Lang%04X.ini, e.g. Lang040A.ini for language identifier 0x040A.
  std::filesystem::path LanguageFile(std::uint16_t languageId) const;
};

// The per-user files.
struct UserPaths {
  std::filesystem::path dataFolder;    // $XDG_DATA_HOME/NOVA ARC K7
  std::filesystem::path configFolder;  // $XDG_CONFIG_HOME/NOVA ARC K7

  // The settings file of the lighting panel switch: wskb.ini.
  std::filesystem::path SettingsFile() const { return dataFolder / "wskb.ini"; }
  // UserDengColor_<profile>.userd, profile 0 to 2.
  std::filesystem::path ColourFile(int profile) const;
  // The working profile file that mirrors the keyboard: "$Profile0".
  std::filesystem::path WorkingProfileFile() const { return dataFolder / "$Profile0"; }
  // Beside it: says that the working profile file holds key edits the keyboard does not hold
  // yet (kept by keysmithctl --no-apply, a failed apply or the end of the desktop program).
  std::filesystem::path PendingEditsMarker() const { return dataFolder / "keysmithctl-pending"; }
  // What the registry key and the framework's profile settings hold on Windows.
  std::filesystem::path PreferencesFile() const { return configFolder / "preferences.ini"; }
};

// Name of a colour file or of the template: "UserDengColor_" + number + ".userd".
std::string ColourFileName(int number);

// The program folder for an executable at `executable`: its folder when that holds Skins/, else
// ../share/keysmith beside its bin folder.
std::filesystem::path ProgramFolderFor(const std::filesystem::path& executable);
// The running executable (/proc/self/exe); empty when it cannot be found.
std::filesystem::path CurrentExecutable();
ProgramPaths CurrentProgramPaths();

// An XDG base folder: the variable's value when it is an absolute path (relative values are
// ignored, as the XDG rules say), else home + `fallbackBelowHome`.
std::filesystem::path XdgBaseFolder(const char* variableValue, const std::filesystem::path& home,
                                    std::string_view fallbackBelowHome);
// $HOME, or the home folder of the user's account when HOME is unset.
std::filesystem::path HomeFolder();
// From the environment of this process.
UserPaths CurrentUserPaths();

}  // namespace keysmith::platform
