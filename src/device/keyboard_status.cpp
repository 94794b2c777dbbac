#include "device/keyboard_status.h"

#include "device/device_commands.h"

namespace keysmith::device {

KeyboardStatus QueryKeyboardStatus() {
  KeyboardStatus status;
  const auto found = ConnectKeyboardLink();
  if (!found) return status;
  status.keyboard = *found;
  status.result = ReadDeviceState(status.block);
  DisconnectKeyboardLink();
  switch (status.result) {
    case DeviceResult::ok: status.outcome = KeyboardStatus::Outcome::shown; break;
    case DeviceResult::noReply:
    case DeviceResult::writeFailed: status.outcome = KeyboardStatus::Outcome::noAnswer; break;
    default: status.outcome = KeyboardStatus::Outcome::refused; break;
  }
  return status;
}

}  // namespace keysmith::device
