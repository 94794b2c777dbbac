// --simulate[=STATE_FILE]: an emulated keyboard whose interfaces show up beside the real ones. Its
// memory comes from STATE_FILE when that exists and goes back there at the end. The device
// session lock is held from before the file is read until after it is written, so parallel runs
// on the same state file each see the memory the one before left (a run of keysmith takes the
// same lock for its exchanges). KEYSMITH_EMU_FAULTS adds faults (docs/emulator.md).
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "cli/command.h"
#include "emu/emulated_keyboard.h"
#include "emu/fault_plan.h"
#include "platform/device_session_lock.h"

namespace keysmith::cli {
namespace {

struct Simulation {
  std::unique_lock<platform::DeviceSessionLock> lock;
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
  std::string error;
  std::optional<emu::FaultPlan> faults = emu::FaultPlan{};
  if (const char* text = std::getenv(emu::kFaultsVariable))
    faults = emu::ParseFaultPlan(text, &error);
  if (!faults) {
    Fail(kExitFailure, std::string(emu::kFaultsVariable) + ": " + error);
    return false;
  }
  s.lock = std::unique_lock(platform::DeviceSessionLock::Instance());
  s.keyboard = std::make_unique<emu::EmulatedKeyboard>();
  s.stateFile = options.stateFile;
  if (s.stateFile && !s.stateFile->empty()) {
    std::error_code ec;
    if (std::filesystem::exists(*s.stateFile, ec)) {
      if (!s.keyboard->LoadState(*s.stateFile, &error)) {
        Fail(kExitFailure, "cannot use the emulated keyboard's state file: " + error +
                               " (remove the file to start with a fresh keyboard)");
        s.keyboard.reset();
        s.stateFile.reset();
        s.lock = {};
        return false;
      }
    }
  } else {
    s.stateFile.reset();
  }
  s.keyboard->UseFaultPlan(*faults);
  s.keyboard->Register();
  return true;
}

bool TearDownSimulation() {
  Simulation& s = TheSimulation();
  if (!s.keyboard) return true;
  bool saved = true;
  if (s.stateFile) {
    std::string error;
    saved = s.keyboard->SaveState(*s.stateFile, &error);
    if (!saved) Fail(kExitFailure, "cannot save the emulated keyboard's state: " + error);
  }
  s.keyboard->Unregister();
  s.lock = {};
  return saved;
}

}  // namespace keysmith::cli
