#pragma once

namespace keysmith::platform {

// An auto-reset event that can wake a thread blocked in poll(): the file descriptor becomes
// readable when the event is signalled, and Consume() resets it. This is how another thread ends a
// pending read or write on a HID interface at once instead of waiting for its time-out.
class AbortEvent {
 public:
  AbortEvent();
  ~AbortEvent();
  AbortEvent(const AbortEvent&) = delete;
  AbortEvent& operator=(const AbortEvent&) = delete;

  void Signal();
  // Resets the event; true when it was signalled.
  bool Consume();
  bool IsSignalled() const;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace keysmith::platform
