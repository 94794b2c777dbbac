// --simulate[=STATE_FILE]: an emulated keyboard whose interfaces show up beside the real ones. Its
// memory comes from STATE_FILE when that exists and goes back there at the end. From before the
// file is read until after it is written the run holds the device session lock and an flock() on
// the folder that holds the file (the session lock keeps only this process's threads apart when
// hidraw is off), so parallel runs on one state file each start from what the one before left.
// KEYSMITH_EMU_FAULTS adds faults (docs/emulator.md).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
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

// An flock() on the folder of the state file (the file itself is replaced by a rename, so a lock
// on it would not be seen by the next run).
class FolderLock {
 public:
  explicit FolderLock(const std::string& stateFile) {
    std::error_code ec;
    auto folder = std::filesystem::weakly_canonical(stateFile, ec).parent_path();
    if (ec || folder.empty()) folder = std::filesystem::path(stateFile).parent_path();
    if (folder.empty()) folder = ".";
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the flock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

struct Simulation {
  std::unique_ptr<FolderLock> folderLock;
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
  s.stateFile = options.stateFile;
  if (s.stateFile && !s.stateFile->empty()) s.folderLock = std::make_unique<FolderLock>(*s.stateFile);
  s.lock = std::unique_lock(platform::DeviceSessionLock::Instance());
  s.keyboard = std::make_unique<emu::EmulatedKeyboard>();
  if (s.stateFile && !s.stateFile->empty()) {
    std::error_code ec;
    if (std::filesystem::exists(*s.stateFile, ec)) {
      if (!s.keyboard->LoadState(*s.stateFile, &error)) {
        // Only a file whose content was refused is worth removing; a folder or FIFO is a wrong
        // path rather than a damaged file.
        const bool file = std::filesystem::is_regular_file(*s.stateFile, ec);
        Fail(kExitFailure, "cannot use the emulated keyboard's state file: " + error +
                               (file ? " (remove the file to start with a fresh keyboard)"
                                     : " (give the path of a file; it is made when missing)"));
        s.keyboard.reset();
        s.stateFile.reset();
        s.lock = {};
        s.folderLock.reset();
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
  s.folderLock.reset();
  return saved;
}

}  // namespace keysmith::cli
