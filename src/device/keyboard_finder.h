#pragma once
// Finding the keyboard's command interface among the HID interfaces and opening it into the
// process-wide KeyboardLink: the path pre-filter first, then the opened interface's ids and its
// top-level collection. Shared by `keysmithctl status` and the connection monitor.

#include <cstdint>
#include <optional>
#include <string>

#include "device/hid_device.h"
#include "device/keyboard_ids.h"

namespace keysmith::device {

struct FoundKeyboard {
  KeyboardVariant variant = KeyboardVariant::first;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string path;
};

// Goes through the interfaces present in enumeration order. Each path that passes the pre-filter
// is opened as the command interface (reading and writing, overlapped, shared); the first whose
// attributes and capabilities match is left open in `device` and returned, every other one is
// closed. `enumerationFailed` (when given) tells a failed enumeration from an empty one.
std::optional<FoundKeyboard> FindCommandInterface(HidDevice& device,
                                                  bool* enumerationFailed = nullptr);

// Closes the gate, finds the command interface into the link's device under DeviceLock and, on a
// match, sets KeyTableGeometry for its variant and opens the gate.
std::optional<FoundKeyboard> ConnectKeyboardLink(bool* enumerationFailed = nullptr);
// Closes the gate and the command interface.
void DisconnectKeyboardLink();

}  // namespace keysmith::device
