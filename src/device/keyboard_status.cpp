/*
 * Runs one link session per call, two reads under an exchange watch, and judges the result from
 * both the reads and the watch.
 */
#include "device/keyboard_status.h"

#include "device/device_commands.h"

namespace keysmith::device {

KeyboardStatus QueryKeyboardStatus() {
  KeyboardStatus status;
  const auto found = ConnectKeyboardLink();
  if (!found) return status;
  status.keyboard = *found;
  const ExchangeWatch watch;
  uint8_t header[16] = {};
  const bool read = ReadDeviceState(status.block) == DeviceResult::ok &&
                    ReadMacroImage(header) == DeviceResult::ok;
  if (read) {
    const bool signed55AA = header[0] == 0xAA && header[1] == 0x55;
    // The size is little-endian: bytes 0x34, 0x12 give 0x1234, or 4660.
    status.macroBytesInUse = signed55AA ? uint32_t(header[2] | (header[3] << 8)) : 0u;
  }
  DisconnectKeyboardLink();
  status.trouble = watch.Trouble();
  if (read && status.trouble == LinkTrouble::none) {
    status.outcome = KeyboardStatus::Outcome::shown;
  } else {
    status.outcome = KeyboardStatus::Outcome::failed;
    // Keeps a failed outcome from carrying trouble none when the watch saw nothing.
    if (status.trouble == LinkTrouble::none) status.trouble = LinkTrouble::late;
  }
  return status;
}

}  // namespace keysmith::device
