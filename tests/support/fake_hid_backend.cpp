/*
 * Simulates HID interfaces in memory, with a test on one side and open channels on the other. Both
 * sides share an Interface object: the test queues reports, stalls writes or unplugs, and channels
 * poll event descriptors and record what they wrote and how each transfer ended. Where both locks
 * are needed, the backend's mutex is taken before the interface's; channels take only the latter,
 * so a blocked transfer never holds up the test.
 */
#include "support/fake_hid_backend.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>

namespace keysmith::test {
namespace {

// Tests must never see a developer's real HID devices, also when run by hand outside ctest.
[[maybe_unused]] const bool kHidrawOff = (::setenv("KEYSMITH_NO_HIDRAW", "1", 0), true);

using Clock = std::chrono::steady_clock;

}  // namespace

// The ids and descriptor are set before the interface is published and read without the lock
// afterwards. The queues, flags, counter and records below them are guarded by the mutex.
struct FakeHidBackend::Interface {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::vector<uint8_t> descriptor;
  std::mutex mutex;
  std::deque<std::vector<uint8_t>> input;
  std::vector<std::vector<uint8_t>> written;
  bool present = true;
  bool stallWrites = false;
  int waiting = 0;  // transfers blocked in poll
  std::vector<FakeHidBackend::Transfer> transfers;
  std::condition_variable changed;  // `waiting` changed
  platform::AbortEvent dataReady;  // signalled when input is queued or the interface goes
};

namespace {

// Shared ownership of the interface and of the live counter lets a channel outlive both an unplug
// and the backend itself.
class FakeChannel final : public platform::HidChannel {
 public:
  FakeChannel(std::shared_ptr<FakeHidBackend::Interface> iface, std::shared_ptr<std::atomic<int>> live)
      : iface_(std::move(iface)), live_(std::move(live)) {
    ++*live_;
  }
  ~FakeChannel() override { --*live_; }

  platform::HidIdentity identity() const override { return {iface_->vendorId, iface_->productId, 0x0100}; }
  std::vector<uint8_t> reportDescriptor() const override { return iface_->descriptor; }

  platform::IoResult read(std::span<uint8_t> buffer, int timeoutMs, platform::AbortEvent& abort) override {
    // The transfer runs to its end before Ended is entered, so the lock taken there cannot clash
    // with those taken inside Read. It also makes the records follow the order of ending, not of
    // starting.
    return Ended(true, timeoutMs, Read(buffer, timeoutMs, abort));
  }

  platform::IoResult write(std::span<const uint8_t> report, int timeoutMs, platform::AbortEvent& abort) override {
    return Ended(false, timeoutMs, Write(report, timeoutMs, abort));
  }

 private:
  platform::IoResult Ended(bool isRead, int timeoutMs, platform::IoResult r) {
    std::lock_guard lock(iface_->mutex);
    iface_->transfers.push_back({isRead, timeoutMs, r.status});
    return r;
  }

  // poll() counted as a waiting transfer.
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) {
    {
      std::lock_guard lock(iface_->mutex);
      // Counted just before poll, so a test may be told of a waiting transfer slightly early.
      // Nothing is lost: a signal sent in that gap leaves the descriptor readable and poll returns
      // at once.
      ++iface_->waiting;
    }
    iface_->changed.notify_all();
    const int r = ::poll(fds, count, timeoutMs);
    {
      std::lock_guard lock(iface_->mutex);
      --iface_->waiting;
    }
    iface_->changed.notify_all();
    return r;
  }

  platform::IoResult Read(std::span<uint8_t> buffer, int timeoutMs, platform::AbortEvent& abort) {
    using platform::IoStatus;
    // Fixed once, so that wake-ups without a report do not extend the time-out.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      // Checked before the queue, so an abort wins over input that is already there.
      if (abort.Consume()) return {IoStatus::aborted, 0};
      {
        std::lock_guard lock(iface_->mutex);
        // Tested before the queue, so reports still queued at an unplug are not delivered.
        if (!iface_->present) return {IoStatus::failed, 0};
        if (!iface_->input.empty()) {
          auto report = std::move(iface_->input.front());
          iface_->input.pop_front();
          // A report longer than the buffer is cut, and its rest is gone because the report has
          // already left the queue.
          const size_t n = std::min(report.size(), buffer.size());
          std::copy_n(report.begin(), n, buffer.begin());
          return {IoStatus::ok, n};
        }
      }
      int wait = -1;
      if (timeoutMs >= 0) {
        // Rounded up so that 0.4 ms left waits 1 ms instead of ending early. A deadline already
        // passed is held at 0, because a negative value would make poll wait without limit.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        wait = static_cast<int>(std::max<long long>(left, 0));
      }
      pollfd fds[2] = {{abort.fd(), POLLIN, 0}, {iface_->dataReady.fd(), POLLIN, 0}};
      const int r = Poll(fds, 2, wait);
      if (r == 0) return {IoStatus::timeout, 0};
      // Cleared before the loop looks at the queue again: a report queued after this point signals
      // anew, whereas clearing after the look could swallow its signal.
      if (fds[1].revents & POLLIN) iface_->dataReady.Consume();
    }
  }

  platform::IoResult Write(std::span<const uint8_t> report, int timeoutMs, platform::AbortEvent& abort) {
    bool stall = false;
    {
      std::lock_guard lock(iface_->mutex);
      // Copied out so that the lock is free again before Poll, which takes the same mutex. The
      // flag is read once, so ending the stall does not release a write that already waits.
      stall = iface_->stallWrites;
    }
    if (stall) {
      pollfd p{abort.fd(), POLLIN, 0};
      if (Poll(&p, 1, timeoutMs) == 0) return {platform::IoStatus::timeout, 0};
      abort.Consume();
      return {platform::IoStatus::aborted, 0};
    }
    std::lock_guard lock(iface_->mutex);
    if (!iface_->present) return {platform::IoStatus::failed, 0};
    iface_->written.emplace_back(report.begin(), report.end());
    return {platform::IoStatus::ok, report.size()};
  }

  std::shared_ptr<FakeHidBackend::Interface> iface_;
  std::shared_ptr<std::atomic<int>> live_;
};

}  // namespace

FakeHidBackend::FakeHidBackend(std::string prefix)
    : prefix_(std::move(prefix)), live_(std::make_shared<std::atomic<int>>(0)) {}

FakeHidBackend::~FakeHidBackend() = default;

std::string FakeHidBackend::Add(uint16_t vendorId, uint16_t productId, std::vector<uint8_t> descriptor) {
  std::lock_guard lock(mutex_);
  char ids[32];
  std::snprintf(ids, sizeof ids, "?vid_%04x&pid_%04x", vendorId, productId);
  std::string path = prefix_ + std::to_string(next_++) + ids;
  auto iface = std::make_shared<Interface>();
  // The interface is filled in completely before it enters the map, where channels can find it.
  iface->vendorId = vendorId;
  iface->productId = productId;
  iface->descriptor = std::move(descriptor);
  interfaces_[path] = iface;
  // The map sorts its paths as text, which would put number 10 before number 2; this list keeps
  // the order in which they were added.
  order_.push_back(path);
  return path;
}

void FakeHidBackend::Remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = interfaces_.find(path);
  if (it == interfaces_.end()) return;
  {
    std::lock_guard ilock(it->second->mutex);
    // Cleared before the signal, so that a reader woken by it finds the interface gone and fails
    // instead of waiting again.
    it->second->present = false;
  }
  it->second->dataReady.Signal();
  removed_[path] = it->second;
  interfaces_.erase(it);
  std::erase(order_, path);
}

void FakeHidBackend::QueueInput(const std::string& path, std::vector<uint8_t> report) {
  std::lock_guard lock(mutex_);
  auto it = interfaces_.find(path);
  if (it == interfaces_.end()) return;
  {
    std::lock_guard ilock(it->second->mutex);
    it->second->input.push_back(std::move(report));
  }
  // Signalled after the report is in the queue, otherwise a woken reader could find nothing and go
  // back to sleep.
  it->second->dataReady.Signal();
}

void FakeHidBackend::StallWrites(const std::string& path, bool stall) {
  std::lock_guard lock(mutex_);
  auto it = interfaces_.find(path);
  if (it == interfaces_.end()) return;
  std::lock_guard ilock(it->second->mutex);
  it->second->stallWrites = stall;
}

std::vector<std::vector<uint8_t>> FakeHidBackend::Written(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = interfaces_.find(path);
  // An unplugged interface yields an empty list here, unlike in Transfers, so a test must fetch
  // the written reports before removing it.
  if (it == interfaces_.end()) return {};
  std::lock_guard ilock(it->second->mutex);
  return it->second->written;
}

std::vector<FakeHidBackend::OpenCall> FakeHidBackend::Opens() const {
  std::lock_guard lock(mutex_);
  return opens_;
}

std::vector<FakeHidBackend::Transfer> FakeHidBackend::Transfers(const std::string& path) const {
  std::lock_guard lock(mutex_);
  for (const auto* map : {&interfaces_, &removed_}) {
    if (auto it = map->find(path); it != map->end()) {
      std::lock_guard ilock(it->second->mutex);
      return it->second->transfers;
    }
  }
  return {};
}

bool FakeHidBackend::WaitForWaitingTransfers(const std::string& path, int count,
                                             std::chrono::milliseconds guard) const {
  // The backend's mutex is released before the wait, so other threads can still open, queue or
  // unplug meanwhile. The shared pointer keeps the interface alive if it is removed during the
  // wait.
  std::shared_ptr<Interface> iface;
  {
    std::lock_guard lock(mutex_);
    auto it = interfaces_.find(path);
    if (it == interfaces_.end()) return false;
    iface = it->second;
  }
  std::unique_lock ilock(iface->mutex);
  return iface->changed.wait_for(ilock, guard, [&] { return iface->waiting >= count; });
}

int FakeHidBackend::LiveChannels() const { return live_->load(); }

void FakeHidBackend::listPaths(std::vector<std::string>& out) {
  std::lock_guard lock(mutex_);
  out.insert(out.end(), order_.begin(), order_.end());
}

bool FakeHidBackend::claims(std::string_view path) const { return path.substr(0, prefix_.size()) == prefix_; }

std::unique_ptr<platform::HidChannel> FakeHidBackend::open(std::string_view path, bool forRead,
                                                           bool forWrite, bool shareReadOnly) {
  std::lock_guard lock(mutex_);
  // A "&colNN" suffix selects a collection; the interface is the same.
  std::string key(path.substr(0, path.find("&col")));
  // Recorded before the lookup and with the full path, so failed attempts and the collection
  // suffix also show up in Opens.
  opens_.push_back({std::string(path), forRead, forWrite, shareReadOnly});
  auto it = interfaces_.find(key);
  if (it == interfaces_.end()) return nullptr;
  return std::make_unique<FakeChannel>(it->second, live_);
}

ScopedBackend::ScopedBackend(std::shared_ptr<platform::HidBackend> backend) : backend_(std::move(backend)) {
  platform::RegisterHidBackend(backend_);
}

// The member still owns the backend while this body runs, so the raw pointer used to unregister it
// is valid.
ScopedBackend::~ScopedBackend() { platform::UnregisterHidBackend(backend_.get()); }

}  // namespace keysmith::test
