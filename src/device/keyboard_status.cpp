#include "device/keyboard_status.h"

#include "device/device_commands.h"

namespace keysmith::device {

KeyboardStatus QueryKeyboardStatus() {
  KeyboardStatus status;
  const auto found = ConnectKeyboardLink();
  if (!found) return status;
  status.keyboard = *found;
  status.result = ReadDeviceState(status.block);
  if (status.result == DeviceResult::ok) {
    uint8_t header[16] = {};
    if (ReadMacroImage(header) == DeviceResult::ok) {
      const bool signed55AA = header[0] == 0xAA && header[1] == 0x55;
      status.macroBytesInUse = signed55AA ? uint32_t(header[2] | (header[3] << 8)) : 0u;
    }
  }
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
