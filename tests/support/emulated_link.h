#pragma once
// Test helper: an emulated keyboard registered as a HID backend, its command interface opened into
// the process-wide KeyboardLink with the gate open, recording every report. Undone at the end.

#include <vector>

#include "device/command_frame.h"
#include "device/keyboard_ids.h"
#include "emu/emulated_keyboard.h"

namespace keysmith::testing {

class EmulatedLink {
 public:
  explicit EmulatedLink(device::KeyboardVariant variant = device::KeyboardVariant::first);
  ~EmulatedLink();
  EmulatedLink(const EmulatedLink&) = delete;
  EmulatedLink& operator=(const EmulatedLink&) = delete;

  emu::EmulatedKeyboard& keyboard() { return keyboard_; }
  bool connected() const { return connected_; }
  // The reports the program sent to the command interface, in order.
  std::vector<device::FrameBytes> Sent() const;

 private:
  emu::EmulatedKeyboard keyboard_;
  bool connected_ = false;
};

}  // namespace keysmith::testing
