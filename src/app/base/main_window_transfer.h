#pragma once
// One bracketed transfer to the keyboard: BeginTransfer when made, EndTransfer when it ends, with
// the device session lock held in between so that no other thread's or process's frames fall
// inside the bracket. Results are not examined: the window shows the new values regardless.

#include <mutex>

#include "device/device_commands.h"
#include "platform/device_session_lock.h"

namespace keysmith::app {

class TransferBracket {
 public:
  TransferBracket() : session_(platform::DeviceSessionLock::Instance()) { device::BeginTransfer(); }
  ~TransferBracket() { device::EndTransfer(); }
  TransferBracket(const TransferBracket&) = delete;
  TransferBracket& operator=(const TransferBracket&) = delete;

 private:
  std::lock_guard<platform::DeviceSessionLock> session_;
};

}  // namespace keysmith::app
