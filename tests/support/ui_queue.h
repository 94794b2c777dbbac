#pragma once
// The test's user-interface thread: tasks posted from any thread wait in a queue until the test
// runs them on its own thread, in order, as the Qt event loop would.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "app/base/ui_thread.h"

namespace keysmith::test {

class UiQueue {
 public:
  app::PostToUi Poster() {
    return [this](app::UiTask task) {
      {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
      }
      changed_.notify_all();
    };
  }

  // Runs the tasks queued now and those they post, until the queue is empty.
  int RunPending() {
    int n = 0;
    while (RunOne()) ++n;
    return n;
  }

  // Runs tasks as they arrive until `done` holds (true) or the guard deadline passes (false).
  // `done` may be made true by another thread without posting anything, so it is looked at again
  // every few milliseconds, not only when a task arrives.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds guard = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + guard;
    while (!done()) {
      if (RunOne()) continue;
      if (std::chrono::steady_clock::now() >= deadline) return done();
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, std::chrono::milliseconds(5), [this] { return !tasks_.empty(); });
    }
    return true;
  }

  size_t size() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }

  // Runs the first task queued, if there is one (true).
  bool RunOne() {
    app::UiTask task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return false;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<app::UiTask> tasks_;
};

}  // namespace keysmith::test
