/*
 * Tries the HID interfaces one at a time in the caller's own HidDevice, so a match leaves that
 * object ready for frames. Connecting and disconnecting both shut the gate before taking the
 * device lock: an exchange that is retrying under that lock then stops at its next attempt.
 */
#include "device/keyboard_finder.h"

#include "device/keyboard_link.h"

namespace keysmith::device {

std::optional<FoundKeyboard> FindCommandInterface(HidDevice& device, bool* enumerationFailed) {
  if (enumerationFailed) *enumerationFailed = false;
  if (!device.RefreshPathList()) {
    if (enumerationFailed) *enumerationFailed = true;
    return std::nullopt;
  }
  std::optional<FoundKeyboard> found;
  while (const char* path = device.NextPath()) {
    if (!PathPassesPreFilter(path)) continue;
    if (!device.Open(path, true, true, true, false)) continue;
    const HidAttributes& a = device.attributes();
    const HidCaps& c = device.caps();
    const auto variant = VariantOf(a.VendorID, a.ProductID);
    if (variant && IsCommandInterface(a.VendorID, a.ProductID, c.UsagePage, c.Usage)) {
      // The path is copied because FreePathList below invalidates the pointer, and the break skips
      // Close so the match stays open.
      found = FoundKeyboard{*variant, a.VendorID, a.ProductID, std::string(path)};
      break;
    }
    device.Close();
  }
  device.FreePathList();
  return found;
}

std::optional<FoundKeyboard> ConnectKeyboardLink(bool* enumerationFailed) {
  KeyboardLink& link = KeyboardLink::Instance();
  link.CloseGate();
  std::lock_guard lock(link.deviceLock());
  link.device().Close();
  // Otherwise the next exchange could wait for replies to requests sent through the old handle.
  link.ForgetOwedReplies();
  auto found = FindCommandInterface(link.device(), enumerationFailed);
  if (found) {
    SetKeyTableGeometry(GeometryOf(found->variant));
    link.OpenGate();
  }
  return found;
}

void DisconnectKeyboardLink() {
  KeyboardLink& link = KeyboardLink::Instance();
  link.CloseGate();
  std::lock_guard lock(link.deviceLock());
  link.device().Close();
  link.ForgetOwedReplies();
}

}  // namespace keysmith::device
