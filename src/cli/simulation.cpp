// --simulate[=STATE_FILE]: an emulated keyboard whose interfaces show up beside the real ones. Its
// memory is STATE_FILE, shared with every other process that uses it (a keysmith window, other
// runs): each exchange reads and writes it under the file's lock (docs/emulator.md). The run holds
// that lock from start to end, after the device session lock, so parallel runs on one state file
// each start from what the one before left, also when hidraw is off and the session lock keeps
// only this process's threads apart.
// KEYSMITH_EMU_FAULTS adds faults (docs/emulator.md).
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
  bool shared = false;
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
  // The session lock first: keysmith's exchanges hold it when its emulated keyboard takes the
  // state file's lock, so taking them in the other order could leave each process waiting for
  // the other.
  s.lock = std::unique_lock(platform::DeviceSessionLock::Instance());
  s.keyboard = std::make_unique<emu::EmulatedKeyboard>();
  if (options.stateFile && !options.stateFile->empty()) {
    if (!s.keyboard->ShareState(*options.stateFile, &error)) {
      // Only a file whose content was refused is worth removing; a folder or FIFO is a wrong
      // path rather than a damaged file.
      std::error_code ec;
      const bool file = std::filesystem::is_regular_file(*options.stateFile, ec);
      Fail(kExitFailure, "cannot use the emulated keyboard's state file: " + error +
                             (file ? " (remove the file to start with a fresh keyboard)"
                                   : " (give the path of a file; it is made when missing)"));
      s.keyboard.reset();
      s.lock = {};
      return false;
    }
    s.keyboard->HoldState();
    s.shared = true;
  }
  s.keyboard->UseFaultPlan(*faults);
  s.keyboard->Register();
  return true;
}

bool TearDownSimulation() {
  Simulation& s = TheSimulation();
  if (!s.keyboard) return true;
  // Every change is in the state file already; what is left is an exchange that failed on the
  // file, and a file that does not exist yet.
  std::string error = s.keyboard->stateError();
  // A run that wrote nothing leaves the file of a fresh keyboard, as one that wrote would.
  if (error.empty() && s.shared) s.keyboard->WriteStateIfMissing(&error);
  if (!error.empty()) Fail(kExitFailure, "cannot use the emulated keyboard's state file: " + error);
  if (s.shared) s.keyboard->ReleaseState();
  s.keyboard->Unregister();
  s.lock = {};
  return error.empty();
}

}  // namespace keysmith::cli
