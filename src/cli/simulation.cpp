// --simulate[=STATE_FILE]: an emulated keyboard whose interfaces show up beside the real ones. Its
// memory comes from STATE_FILE when that exists and goes back there at the end.
#include <filesystem>
#include <memory>

#include "cli/command.h"
#include "emu/emulated_keyboard.h"

namespace keysmith::cli {
namespace {

struct Simulation {
  std::unique_ptr<emu::EmulatedKeyboard> keyboard;
  std::optional<std::string> stateFile;
};

Simulation& TheSimulation() {
  static Simulation s;
  return s;
}

}  // namespace

bool SetUpSimulation(const GlobalOptions& options) {
  Simulation& s = TheSimulation();
  s.keyboard = std::make_unique<emu::EmulatedKeyboard>();
  s.stateFile = options.stateFile;
  if (s.stateFile && !s.stateFile->empty()) {
    std::error_code ec;
    if (std::filesystem::exists(*s.stateFile, ec)) {
      std::string error;
      if (!s.keyboard->LoadState(*s.stateFile, &error)) {
        Fail(kExitFailure, "cannot use the emulated keyboard's state file: " + error +
                               " (remove the file to start with a fresh keyboard)");
        s.keyboard.reset();
        s.stateFile.reset();
        return false;
      }
    }
  } else {
    s.stateFile.reset();
  }
  s.keyboard->Register();
  return true;
}

void TearDownSimulation() {
  Simulation& s = TheSimulation();
  if (!s.keyboard) return;
  if (s.stateFile) {
    std::string error;
    if (!s.keyboard->SaveState(*s.stateFile, &error))
      Fail(kExitFailure, "cannot save the emulated keyboard's state: " + error);
  }
  s.keyboard->Unregister();
}

}  // namespace keysmith::cli
