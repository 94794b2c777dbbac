#pragma once
// What `keysmithctl status` shows: find the keyboard, open the link, read its device state.

#include <cstdint>

#include "device/command_frame.h"
#include "device/keyboard_finder.h"
#include "device/keyboard_link.h"

namespace keysmith::device {

struct KeyboardStatus {
  enum class Outcome { shown, noKeyboard, failed };
  Outcome outcome = Outcome::noKeyboard;
  FoundKeyboard keyboard;          // valid unless noKeyboard
  DeviceStateBlock block;          // valid when shown
  // Bytes of the macro image the keyboard holds (the size its header gives; 0 without a valid
  // header); valid when shown.
  uint32_t macroBytesInUse = 0;
  // What went wrong when failed: a read that did not go cleanly shows nothing of what it read,
  // as a reply may have belonged to another request.
  LinkTrouble trouble = LinkTrouble::none;
};

// Connects the process-wide link, reads the device state and the macro image's header, and
// disconnects again.
KeyboardStatus QueryKeyboardStatus();

}  // namespace keysmith::device
