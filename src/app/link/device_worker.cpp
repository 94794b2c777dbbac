/*
 * Runs device work on one thread, started by the first push and fed from one queue under mutex_.
 * Run, Queue and Write wrap their work as items for Push; Loop takes them from the front and gives
 * up the lock while a job or transfer runs. changed_ wakes Loop as well as a job sitting in Pause.
 * Join sets stopping_, which nothing here clears again, so Push refuses work from then on.
 */
#include "app/link/device_worker.h"

#include <algorithm>

namespace keysmith::app {

DeviceWorker::~DeviceWorker() { Join(); }

bool DeviceWorker::Run(std::function<void()> job) {
  std::vector<Item> items;
  items.push_back(Item{Item::Kind::busyJob, std::move(job), {}});
  return Push(std::move(items));
}

bool DeviceWorker::Queue(std::function<void()> job) {
  std::vector<Item> items;
  items.push_back(Item{Item::Kind::job, std::move(job), {}});
  return Push(std::move(items));
}

bool DeviceWorker::Write(std::vector<DeviceWrite> writes) {
  std::vector<Item> items;
  for (DeviceWrite& write : writes) items.push_back(Item{Item::Kind::write, {}, std::move(write)});
  return Push(std::move(items));
}

bool DeviceWorker::Push(std::vector<Item> items) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    for (Item& item : items) {
      if (item.kind == Item::Kind::write) {
        // Only the waiting writes behind the last job may go: a job queued in between must see
        // the writes queued before it.
        const auto lastJob = std::find_if(queue_.rbegin(), queue_.rend(), [](const Item& i) {
          return i.kind != Item::Kind::write;
        });
        // lastJob.base() is the item just after the last job, or the queue's start when there is
        // none. With A, job, B, A waiting, a new A removes only the second A and goes to the end:
        // A, job, B, A.
        queue_.erase(std::remove_if(lastJob.base(), queue_.end(),
                                    [&](const Item& i) { return i.write.SameBytesAs(item.write); }),
                     queue_.end());
      }
      if (item.kind == Item::Kind::busyJob) ++busyJobs_;
      queue_.push_back(std::move(item));
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
  }
  changed_.notify_all();
  return true;
}

void DeviceWorker::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    if (queue_.front().kind == Item::Kind::write) {
      std::vector<DeviceWrite> writes;
      while (!queue_.empty() && queue_.front().kind == Item::Kind::write) {
        writes.push_back(std::move(queue_.front().write));
        queue_.pop_front();
      }
      // Set before the lock is released: the queue may be empty by now, and idle() must not report
      // true while the transfer is still going on.
      running_ = true;
      lock.unlock();
      const bool landed = SendDeviceWrites(writes);
      if (writeReport_) writeReport_(landed);
      lock.lock();
      running_ = false;
      continue;
    }
    Item item = std::move(queue_.front());
    queue_.pop_front();
    running_ = true;
    lock.unlock();
    item.job();
    item.job = nullptr;  // what the job holds goes before the worker reports itself done
    lock.lock();
    running_ = false;
    if (item.kind == Item::Kind::busyJob) --busyJobs_;
  }
}

bool DeviceWorker::busy() const {
  std::lock_guard lock(mutex_);
  return busyJobs_ > 0;
}

bool DeviceWorker::idle() const {
  std::lock_guard lock(mutex_);
  return queue_.empty() && !running_;
}

bool DeviceWorker::Pause(std::chrono::milliseconds period) {
  std::unique_lock lock(mutex_);
  return !changed_.wait_for(lock, period, [this] { return stopping_; });
}

void DeviceWorker::Join() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock but joined without it, since Loop needs mutex_ to finish its item
    // and see stopping_. A second Join finds no thread and returns.
    thread = std::move(thread_);
  }
  if (thread.joinable()) thread.join();
  std::lock_guard lock(mutex_);
  busyJobs_ = 0;  // the dropped ones never run
  running_ = false;
}

}  // namespace keysmith::app
