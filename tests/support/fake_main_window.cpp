/*
 * Turns window requests into text events under one mutex and wakes waiting tests after each, so
 * one thread can make requests while another waits for them.
 */
#include "support/fake_main_window.h"

#include <algorithm>
#include <utility>

namespace keysmith::test {

void FakeMainWindow::Record(std::string event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  changed_.notify_all();
}

void FakeMainWindow::SendProfileChanged() {
  // The hook runs unlocked and before the record, so a test that sees PROF in WaitFor knows the
  // hook has returned.
  if (onProfileChanged) onProfileChanged();
  Record("PROF");
}

void FakeMainWindow::SendDeviceLost() {
  if (onDeviceLost) onDeviceLost();
  Record("LOST");
}

void FakeMainWindow::SendKill() {
  if (onKill) onKill();
  Record("KILL");
}

void FakeMainWindow::StartTimer(int timerId, uint32_t) {
  {
    // Listed before the event is recorded, so once WaitFor sees the timer event, TakeTimers can
    // find the id.
    std::lock_guard lock(mutex_);
    if (std::find(pendingTimers_.begin(), pendingTimers_.end(), timerId) == pendingTimers_.end())
      pendingTimers_.push_back(timerId);
  }
  Record("TIMER " + std::to_string(timerId));
}

std::vector<std::string> FakeMainWindow::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void FakeMainWindow::Clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
  pendingTimers_.clear();
}

bool FakeMainWindow::WaitFor(const std::string& event, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Events recorded before the call count too, so Clear first when waiting for a repeat.
  return changed_.wait_for(lock, timeout, [&] {
    return std::find(events_.begin(), events_.end(), event) != events_.end();
  });
}

std::vector<int> FakeMainWindow::TakeTimers() {
  std::lock_guard lock(mutex_);
  return std::exchange(pendingTimers_, {});
}

}  // namespace keysmith::test
