#include "app/device_worker.h"

namespace keysmith::app {

DeviceWorker::~DeviceWorker() { Join(); }

bool DeviceWorker::Run(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
  }
  // The previous job has posted its completion and is returning, or has returned.
  if (thread_.joinable()) thread_.join();
  busy_ = true;
  thread_ = std::thread([this, job = std::move(job)] {
    job();
    busy_ = false;
  });
  return true;
}

bool DeviceWorker::Pause(std::chrono::milliseconds period) {
  std::unique_lock lock(mutex_);
  return !stop_.wait_for(lock, period, [this] { return stopping_; });
}

void DeviceWorker::Join() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace keysmith::app
