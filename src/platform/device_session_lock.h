#pragma once
// The lock that keeps keysmith and keysmithctl (or two keysmithctl runs) from interleaving frames
// on the same keyboard: an flock() on a per-user file, held around every exchange and around
// every bracketed transfer. Within a process it is recursive and also serialises threads, like a
// recursive mutex whose ownership extends to other processes.
//
// Lock order: after EditLock and ActiveLock, before DeviceLock. Exchanges take it before
// DeviceLock, so a thread that holds it for a whole transfer never waits for DeviceLock while
// another thread holds DeviceLock and waits for this lock.

#include <mutex>
#include <string>

namespace keysmith::platform {

class DeviceSessionLock {
 public:
  // The process-wide lock on "<user runtime dir>/keysmith-device.lock". Never destroyed.
  static DeviceSessionLock& Instance();

  explicit DeviceSessionLock(std::string path);
  ~DeviceSessionLock();
  DeviceSessionLock(const DeviceSessionLock&) = delete;
  DeviceSessionLock& operator=(const DeviceSessionLock&) = delete;

  // BasicLockable. When the file cannot be opened (no usable runtime directory) the lock still
  // serialises this process's threads, only other processes are not kept out.
  void lock();
  void unlock();
  bool try_lock();

  // True when this process holds the file lock now (for tests).
  bool HeldByThisProcess() const;

 private:
  bool OpenFile();
  std::string path_;
  std::recursive_mutex threads_;
  int depth_ = 0;  // guarded by threads_
  int fd_ = -1;    // guarded by threads_
};

}  // namespace keysmith::platform
