#pragma once
// The desktop's device worker: runs one long device job (an apply, the rebuild of the working
// profile) at a time on a thread of its own, so the user-interface thread never waits for the
// keyboard. A job reports back by posting to the UI thread itself; the worker never touches a view.

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace keysmith::app {

class DeviceWorker {
 public:
  DeviceWorker() = default;
  ~DeviceWorker();  // Join()
  DeviceWorker(const DeviceWorker&) = delete;
  DeviceWorker& operator=(const DeviceWorker&) = delete;

  // Starts `job` on a new thread; false (nothing started) after Join. Call from one thread only
  // (the UI thread), and only once the previous job has reported back: its end is waited for.
  bool Run(std::function<void()> job);
  // True from Run until the job has returned.
  bool busy() const { return busy_.load(); }

  // For jobs: waits up to `period`, returning early (false) once stopping was requested.
  bool Pause(std::chrono::milliseconds period);
  // Asks a running job to end soon (its Pause returns at once), waits for it and refuses later
  // jobs. The job must not wait for the caller's thread.
  void Join();

 private:
  std::thread thread_;
  std::atomic<bool> busy_{false};
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
};

}  // namespace keysmith::app
