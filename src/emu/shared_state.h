#pragma once
// The emulated keyboard's memory kept in a state file that several processes use at once
// (`keysmith --simulate=FILE` and `keysmithctl --simulate=FILE` side by side), so that all of them
// talk to one keyboard, as they would to the hardware.
//
// Every exchange runs under an flock() on the folder that holds the file (the file itself is
// replaced by a rename, so a lock on it would stay with the old file). Under it the exchange
// first takes the file's memory when another process has replaced the file since this one last
// read or wrote it, and a frame that changed the memory is written back before its reply is
// queued: a write is in the file when its exchange returns, and two processes never write from
// stale memory.
//
// Whether the file changed is told by one stat(): this process keeps the file it last read or
// wrote open, so that inode cannot be handed to a later file, and every replacement is a new
// inode; size and modification time catch an edit in place. An exchange that only reads costs
// that stat() and writes nothing.
//
// Not thread-safe: the emulated keyboard calls it under its own exchange mutex.

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

#include "emu/firmware.h"
#include "platform/file_io.h"

namespace keysmith::emu {

class SharedState {
 public:
  // Brings `firmware` in line with the file at `path`: its memory is loaded from the file when
  // that exists; when not, `firmware` (a fresh keyboard) stays as it is, and the first write
  // (or SaveIfMissing) makes the file. Nothing when the file is refused (`error` says why).
  static std::unique_ptr<SharedState> Open(const std::string& path, Firmware& firmware,
                                           std::string* error);
  ~SharedState();
  SharedState(const SharedState&) = delete;
  SharedState& operator=(const SharedState&) = delete;

  const std::string& path() const { return path_; }

  // The folder lock around one exchange. While a hold is kept, the lock stays taken and these do
  // nothing.
  void Lock();
  void Unlock();
  // Lock() … Unlock() for a scope; nothing without a shared state file.
  class Turn {
   public:
    explicit Turn(SharedState* shared) : shared_(shared) {
      if (shared_) shared_->Lock();
    }
    ~Turn() {
      if (shared_) shared_->Unlock();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

   private:
    SharedState* shared_;
  };
  // Keeps the folder lock from now until Release (keysmithctl holds it for its whole run, so that
  // parallel runs each start from what the one before left).
  void Hold();
  void Release();

  // The caller holds the lock. Takes the file's memory into `firmware` when the file changed since
  // this process last read or wrote it; false (nothing changed) when the file is refused. A file
  // that has gone leaves the memory as it is; the next write puts it back.
  bool Refresh(Firmware& firmware, std::string* error);
  // The caller holds the lock. Writes `firmware` to the file (a new file renamed over the old).
  bool Save(const Firmware& firmware, std::string* error);
  // The caller holds the lock. Saves `firmware` when the file does not exist.
  bool SaveIfMissing(const Firmware& firmware, std::string* error);

 private:
  SharedState(std::string path, int folderFd) : path_(std::move(path)), folderFd_(folderFd) {}
  // Keeps the file now at path_ open as the one last read or written.
  void Pin(std::optional<platform::RegularFile> file);
  bool Load(Firmware& firmware, std::string* error);

  std::string path_;
  int folderFd_ = -1;
  int holds_ = 0;
  std::optional<platform::RegularFile> pinned_;
  struct stat pinnedStat_ {};
};

}  // namespace keysmith::emu
