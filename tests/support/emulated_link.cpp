/*
 * Puts an emulated keyboard behind the real link for one scope, then lets tests inspect what
 * reached it. The link and key table geometry are process-wide, so two instances must not overlap.
 */
#include "support/emulated_link.h"

#include <algorithm>

#include "device/keyboard_finder.h"
#include "device/keyboard_link.h"

namespace keysmith::testing {

EmulatedLink::EmulatedLink(device::KeyboardVariant variant) : keyboard_(variant) {
  // Registration comes first, since connecting looks for the keyboard among the registered
  // backends.
  keyboard_.Register();
  keyboard_.SetRecording(true);
  connected_ = device::ConnectKeyboardLink().has_value();
}

EmulatedLink::~EmulatedLink() {
  device::DisconnectKeyboardLink();
  device::SetKeyTableGeometry(device::kFirstVariantGeometry);
  keyboard_.Unregister();
}

std::vector<device::FrameBytes> EmulatedLink::Sent() const {
  std::vector<device::FrameBytes> out;
  for (const auto& r : keyboard_.recorded()) {
    if (!r.out || r.where != emu::EmuInterface::command) continue;
    device::FrameBytes f{};
    // Longer reports are cut to the frame size; shorter ones keep zeros at the end.
    std::copy_n(r.bytes.begin(), std::min(r.bytes.size(), f.size()), f.begin());
    out.push_back(f);
  }
  return out;
}

}  // namespace keysmith::testing
