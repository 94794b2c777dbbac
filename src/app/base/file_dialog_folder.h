#pragma once
// Where the program's file dialogs open. A dialog that opened in the process's working folder
// would show wherever the program happened to be started from (often / for a desktop session);
// instead it opens in the folder its caller asks for, else in the folder of the last file chosen in
// any of the program's file dialogs, else in the user's home.

#include <filesystem>

namespace keysmith::app {

class FileDialogFolder {
 public:
  explicit FileDialogFolder(std::filesystem::path home) : home_(std::move(home)) {}

  // The folder to open in; a remembered folder that is gone by now is passed over.
  std::filesystem::path Start(const std::filesystem::path& requested = {}) const;
  // A file was chosen: its folder is the next dialog's start.
  void Chosen(const std::filesystem::path& file);
  const std::filesystem::path& last() const { return last_; }

 private:
  std::filesystem::path home_;
  std::filesystem::path last_;
};

}  // namespace keysmith::app
