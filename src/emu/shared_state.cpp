#include "emu/shared_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "emu/state_file.h"

namespace keysmith::emu {
namespace {

// The folder that holds the file a state file path names (through a symbolic link: the folder of
// the file it names, so runs that reach one file by two paths share one lock).
std::filesystem::path FolderOf(const std::string& path) {
  std::error_code ec;
  auto folder = std::filesystem::weakly_canonical(path, ec).parent_path();
  if (ec || folder.empty()) folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  return folder;
}

void FlockRetrying(int fd, int operation) {
  if (fd < 0) return;
  while (::flock(fd, operation) != 0 && errno == EINTR) {
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

std::unique_ptr<SharedState> SharedState::Open(const std::string& path, Firmware& firmware,
                                               std::string* error) {
  // A folder that cannot be opened gives no lock; writing the file fails then as well.
  const int folderFd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::unique_ptr<SharedState> shared(new SharedState(path, folderFd));
  shared->Lock();
  struct stat st {};
  const bool ok = (::stat(path.c_str(), &st) != 0 && errno == ENOENT) || shared->Load(firmware, error);
  shared->Unlock();
  if (!ok) return nullptr;
  return shared;
}

bool SharedState::SaveIfMissing(const Firmware& firmware, std::string* error) {
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0 || errno != ENOENT) return true;
  return Save(firmware, error);
}

SharedState::~SharedState() {
  if (folderFd_ >= 0) ::close(folderFd_);  // releases the flock
}

void SharedState::Lock() {
  if (holds_ == 0) FlockRetrying(folderFd_, LOCK_EX);
}

void SharedState::Unlock() {
  if (holds_ == 0) FlockRetrying(folderFd_, LOCK_UN);
}

void SharedState::Hold() {
  if (holds_++ == 0) FlockRetrying(folderFd_, LOCK_EX);
}

void SharedState::Release() {
  if (holds_ > 0 && --holds_ == 0) FlockRetrying(folderFd_, LOCK_UN);
}

void SharedState::Pin(std::optional<platform::RegularFile> file) {
  pinned_ = std::move(file);
  if (pinned_ && (!*pinned_ || ::fstat(pinned_->fd(), &pinnedStat_) != 0)) pinned_.reset();
}

bool SharedState::Load(Firmware& firmware, std::string* error) {
  // Read from the one open file that is then kept as the file last read.
  platform::RegularFile file = platform::RegularFile::Open(path_);
  if (!file) {
    if (error) *error = platform::DescribeFileError(path_, file.error());
    return false;
  }
  if (file.size() > kMaxStateFileSize) {
    if (error) *error = platform::DescribeFileError(path_, platform::FileError::kTooLarge);
    return false;
  }
  std::string text(static_cast<size_t>(file.size()), '\0');
  const auto read = file.ReadUpTo(text.data(), text.size());
  if (!read) {
    if (error) *error = platform::DescribeFileError(path_, platform::FileError::kReadFailed);
    return false;
  }
  text.resize(*read);
  auto loaded = ParseState(text, error);
  if (!loaded) {
    if (error) *error = path_ + ": " + *error;
    return false;
  }
  firmware.TakeMemory(std::move(*loaded));
  Pin(std::move(file));
  return true;
}

bool SharedState::Refresh(Firmware& firmware, std::string* error) {
  struct stat now {};
  if (::stat(path_.c_str(), &now) != 0) return true;  // gone: the next write puts it back
  if (pinned_ && SameFile(now, pinnedStat_)) return true;
  return Load(firmware, error);
}

bool SharedState::Save(const Firmware& firmware, std::string* error) {
  // A failed save leaves the old file in place, so the file kept open still tells its changes.
  if (!SaveStateFile(firmware, path_, error)) return false;
  Pin(platform::RegularFile::Open(path_));
  return true;
}

}  // namespace keysmith::emu
