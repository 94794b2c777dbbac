#pragma once
// Starts outside programs (the on-screen keyboard, the firmware update program) detached with
// QProcess: the program runs directly, never through a shell, and outlives Keysmith.

#include "app/base/dialog_view.h"

namespace keysmith::ui {

class QtProgramLauncher final : public app::ProgramLauncher {
 public:
  std::optional<std::filesystem::path> FindProgram(std::string_view name) override;
  bool Start(const std::filesystem::path& program, const std::filesystem::path& workingFolder) override;
};

}  // namespace keysmith::ui
