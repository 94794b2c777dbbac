/*
 * Picks the folder a file dialog starts in and remembers the folder of an absolute choice.
 */
#include "app/base/file_dialog_folder.h"

#include <system_error>

namespace keysmith::app {

std::filesystem::path FileDialogFolder::Start(const std::filesystem::path& requested) const {
  if (!requested.empty()) return requested;
  std::error_code error;
  // With the error_code overload a failed check gives false instead of throwing.
  if (!last_.empty() && std::filesystem::is_directory(last_, error)) return last_;
  return home_;
}

void FileDialogFolder::Chosen(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  if (!folder.empty() && folder.is_absolute()) last_ = folder;
}

}  // namespace keysmith::app
