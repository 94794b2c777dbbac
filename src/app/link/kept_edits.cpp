#include "app/link/kept_edits.h"

#include <system_error>

#include "platform/file_io.h"
#include "storage/profile_file.h"

namespace keysmith::app {

bool HasKeptEdits(const platform::UserPaths& user) {
  std::error_code ec;
  return std::filesystem::exists(user.PendingEditsMarker(), ec) &&
         std::filesystem::exists(user.WorkingProfileFile(), ec);
}

bool KeepEdits(const platform::UserPaths& user, model::Configuration& config) {
  std::error_code ec;
  std::filesystem::create_directories(user.dataFolder, ec);
  // The file first: a marker without the edit in the file would offer the keyboard's own
  // configuration as an edit.
  return storage::WriteProfileFile(user.WorkingProfileFile(), config, false) &&
         platform::ReplaceFileContents(user.PendingEditsMarker(), "\n");
}

bool LoadKeptEdits(const platform::UserPaths& user, model::Configuration& config) {
  return HasKeptEdits(user) && storage::LoadProfileFile(user.WorkingProfileFile(), config);
}

void ForgetKeptEdits(const platform::UserPaths& user) {
  std::error_code ec;
  std::filesystem::remove(user.PendingEditsMarker(), ec);
}

}  // namespace keysmith::app
