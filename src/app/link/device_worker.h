#pragma once
// The desktop's device worker: one thread that runs the window's device work in the order it was
// asked for, so the user-interface thread never waits for the keyboard. Three kinds of work share
// its queue:
// - busy jobs (an apply, the rebuild of the working profile, a profile switch, a restore), which
//   the window waits for behind the busy animation;
// - small writes of the lighting and colour panels, queued while the window keeps taking input.
//   A write still waiting replaces an earlier waiting write of the same bytes (the keyboard gets
//   the newest value once, not every step of a slider), and consecutive waiting writes are sent
//   in one bracketed transfer;
// - short jobs (the lighting reads), in order after what was queued before them.
// A busy job or short job is never overtaken: a write queued after it coalesces only with writes
// queued after it too. Jobs report back by posting to the UI thread themselves; the worker never
// touches a view and never waits for the UI thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/base/device_write.h"

namespace keysmith::app {

class DeviceWorker {
 public:
  DeviceWorker() = default;
  ~DeviceWorker();  // Join()
  DeviceWorker(const DeviceWorker&) = delete;
  DeviceWorker& operator=(const DeviceWorker&) = delete;

  // Run, Queue, Write and Join are for one thread (the UI thread); busy, idle and Pause for any.
  // Queues a busy job; false (nothing queued) after Join.
  bool Run(std::function<void()> job);
  // Queues a short job that is no busy job (a read); false after Join.
  bool Queue(std::function<void()> job);
  // Queues writes, all at once (they go out in one transfer unless the worker is already sending
  // some of them); false after Join.
  bool Write(std::vector<DeviceWrite> writes);

  // Called on the worker after each transfer of writes, with whether the keyboard took all of
  // them. Set before the first work is queued.
  void SetWriteReport(std::function<void(bool landed)> report) { writeReport_ = std::move(report); }

  // True from Run until that job (and every busy job queued with it) has returned.
  bool busy() const;
  // True when nothing is queued or running.
  bool idle() const;

  // For jobs: waits up to `period`, returning early (false) once stopping was requested.
  bool Pause(std::chrono::milliseconds period);
  // Asks a running job to end soon (its Pause returns at once), drops what is still queued (the
  // writes among it are lost), waits for the work under way and refuses later work. The work must
  // not wait for the caller's thread.
  void Join();

 private:
  struct Item {
    enum class Kind { busyJob, job, write } kind;
    std::function<void()> job;
    DeviceWrite write;
  };

  bool Push(std::vector<Item> items);
  void Loop();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  int busyJobs_ = 0;    // queued or running
  bool running_ = false;  // an item is under way
  bool stopping_ = false;
  std::thread thread_;
  std::function<void(bool)> writeReport_;
};

}  // namespace keysmith::app
