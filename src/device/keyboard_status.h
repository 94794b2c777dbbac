#pragma once
// What `keysmithctl status` shows: find the keyboard, open the link, read its device state.

#include <cstdint>
#include <optional>

#include "device/command_frame.h"
#include "device/keyboard_finder.h"

namespace keysmith::device {

struct KeyboardStatus {
  enum class Outcome { shown, noKeyboard, noAnswer, refused };
  Outcome outcome = Outcome::noKeyboard;
  FoundKeyboard keyboard;          // valid unless noKeyboard
  DeviceStateBlock block;          // valid when shown
  DeviceResult result = DeviceResult::noReply;
  // Bytes of the macro image the keyboard holds (the size its header gives; 0 without a valid
  // header); empty when the header could not be read.
  std::optional<uint32_t> macroBytesInUse;
};

// Connects the process-wide link, reads the device state and disconnects again.
KeyboardStatus QueryKeyboardStatus();

}  // namespace keysmith::device
