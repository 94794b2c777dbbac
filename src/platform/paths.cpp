/*
 * Works out where files lie by joining fixed names onto a few base folders, and creates nothing on
 * disk. The program side starts from the link /proc/self/exe and a test for a skin folder. The
 * user side starts from the home folder, which two XDG variables can override. Nothing is cached,
 * so each call looks at the disk or the environment again.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace keysmith::platform {
namespace fs = std::filesystem;

std::string ColourFileName(int number) { return "UserDengColor_" + std::to_string(number) + ".userd"; }

fs::path ProgramPaths::ColourTemplateFile() const { return SkinFolder() / ColourFileName(3); }

fs::path ProgramPaths::LanguageFile(std::uint16_t languageId) const {
  char name[16];
  // Sixteen bits give at most four digits, so the name takes 12 characters and its terminator and
  // fits the buffer.
  std::snprintf(name, sizeof name, "Lang%04X.ini", static_cast<unsigned>(languageId));
  return folder / name;
}

fs::path UserPaths::ColourFile(int profile) const { return dataFolder / ColourFileName(profile); }

fs::path ProgramFolderFor(const fs::path& executable) {
  const fs::path folder = executable.parent_path();
  std::error_code ec;
  // With `ec` an error counts as "no such folder" instead of throwing.
  if (fs::is_directory(folder / "Skins", ec)) return folder;
  // /usr/bin/keysmith gives /usr/share/keysmith.
  return (folder.parent_path() / "share" / "keysmith").lexically_normal();
}

fs::path CurrentExecutable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

ProgramPaths CurrentProgramPaths() { return ProgramPaths{ProgramFolderFor(CurrentExecutable())}; }

fs::path XdgBaseFolder(const char* variableValue, const fs::path& home,
                       std::string_view fallbackBelowHome) {
  if (variableValue != nullptr && variableValue[0] == '/') return fs::path(variableValue);
  return home / fallbackBelowHome;
}

fs::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  // The call also returns 0 when the account has no entry; `found` is null then.
  if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir) {
    // The string lies in `buffer`; the returned path copies it before the buffer goes.
    return found->pw_dir;
  }
  // No home at all: the per-user folders then lie below the working folder, never in a folder
  // that other users can write to.
  return fs::path();
}

UserPaths CurrentUserPaths() {
  const fs::path home = HomeFolder();
  return UserPaths{
      XdgBaseFolder(std::getenv("XDG_DATA_HOME"), home, ".local/share") / kProductName,
      XdgBaseFolder(std::getenv("XDG_CONFIG_HOME"), home, ".config") / kProductName,
  };
}

}  // namespace keysmith::platform
