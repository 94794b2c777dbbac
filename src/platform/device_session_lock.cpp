#include "platform/device_session_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/instance_socket.h"

namespace keysmith::platform {

DeviceSessionLock& DeviceSessionLock::Instance() {
  static DeviceSessionLock* lock = [] {
    // Without the hidraw backend no keyboard is shared with another process (emulated keyboards
    // live inside one), so only this process's threads need keeping apart. This also keeps test
    // processes that run side by side from waiting for each other's exchanges. The benchmarks ask
    // for the file lock anyway (KEYSMITH_DEVICE_LOCK=file), to measure what the program does.
    const char* wanted = std::getenv("KEYSMITH_DEVICE_LOCK");
    const bool fileLock = wanted && std::string_view(wanted) == "file";
    if (std::getenv("KEYSMITH_NO_HIDRAW") && !fileLock) return new DeviceSessionLock(std::string());
    const std::string dir = UserRuntimeDirectory();
    return new DeviceSessionLock(dir.empty() ? std::string() : dir + "/keysmith-device.lock");
  }();
  return *lock;
}

DeviceSessionLock::DeviceSessionLock(std::string path) : path_(std::move(path)) {}

DeviceSessionLock::~DeviceSessionLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool DeviceSessionLock::OpenFile() {
  if (fd_ >= 0) return true;
  if (path_.empty()) return false;
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  return fd_ >= 0;
}

void DeviceSessionLock::lock() {
  threads_.lock();
  if (depth_++ == 0 && OpenFile()) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

bool DeviceSessionLock::try_lock() {
  if (!threads_.try_lock()) return false;
  if (depth_ == 0 && OpenFile() && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    threads_.unlock();
    return false;
  }
  ++depth_;
  return true;
}

void DeviceSessionLock::unlock() {
  if (--depth_ == 0 && fd_ >= 0) ::flock(fd_, LOCK_UN);
  threads_.unlock();
}

bool DeviceSessionLock::HeldByThisProcess() const {
  // depth_ is only meaningful to the owning thread; a racy read is fine for a test's question
  // asked while nothing else runs.
  return fd_ >= 0 && depth_ > 0;
}

}  // namespace keysmith::platform
