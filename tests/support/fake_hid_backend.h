#pragma once
// An in-memory HID backend for tests: interfaces with a descriptor and ids, input reports queued
// by the test, output reports recorded. Reads wait on an event fd so that the abort event of a
// HidDevice wakes them like it wakes a hidraw read.

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid_backend.h"

namespace keysmith::test {

class FakeHidBackend : public platform::HidBackend {
 public:
  // How a read or write of a channel ended, with the time-out it was given (milliseconds,
  // negative for none).
  struct Transfer {
    bool isRead;
    int timeoutMs;
    platform::IoStatus status;
  };

  struct OpenCall {
    std::string path;
    bool forRead;
    bool forWrite;
    bool shareReadOnly;
  };

  // Paths are "<prefix><n>?vid_XXXX&pid_XXXX" with n counting from 0.
  explicit FakeHidBackend(std::string prefix = "fake:");
  ~FakeHidBackend() override;

  std::string Add(uint16_t vendorId, uint16_t productId, std::vector<uint8_t> descriptor);
  // Unplugs: the path is no longer listed or opened, and transfers on it fail.
  void Remove(const std::string& path);
  void QueueInput(const std::string& path, std::vector<uint8_t> report);
  // While stalled, writes wait (for their time-out or abort) instead of completing.
  void StallWrites(const std::string& path, bool stall);
  std::vector<std::vector<uint8_t>> Written(const std::string& path) const;
  std::vector<OpenCall> Opens() const;
  // The transfers on the interface (also an unplugged one) that have ended, in the order they
  // ended.
  std::vector<Transfer> Transfers(const std::string& path) const;
  // Waits until `count` transfers on the interface are waiting for input, a time-out or an
  // abort (or `guard` passed: then false). Lets a test end a transfer that is known to wait.
  bool WaitForWaitingTransfers(const std::string& path, int count,
                               std::chrono::milliseconds guard = std::chrono::seconds(30)) const;
  // Channels handed out and not destroyed yet.
  int LiveChannels() const;

  void listPaths(std::vector<std::string>& out) override;
  bool claims(std::string_view path) const override;
  std::unique_ptr<platform::HidChannel> open(std::string_view path, bool forRead, bool forWrite,
                                             bool shareReadOnly) override;

  struct Interface;

 private:
  std::string prefix_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Interface>> interfaces_;
  std::map<std::string, std::shared_ptr<Interface>> removed_;  // unplugged, kept for Transfers
  std::vector<std::string> order_;
  std::vector<OpenCall> opens_;
  std::shared_ptr<std::atomic<int>> live_;
  int next_ = 0;
};

// Registers a backend for the lifetime of a test scope.
class ScopedBackend {
 public:
  explicit ScopedBackend(std::shared_ptr<platform::HidBackend> backend);
  ~ScopedBackend();
  ScopedBackend(const ScopedBackend&) = delete;
  ScopedBackend& operator=(const ScopedBackend&) = delete;

 private:
  std::shared_ptr<platform::HidBackend> backend_;
};

}  // namespace keysmith::test
