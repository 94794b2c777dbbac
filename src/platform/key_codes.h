#pragma once
// Key events on Linux in the form a Windows keyboard hook reports them: the Windows virtual-key
// code, the PC scan code of set 1 and the extended (E0) flag. The key editor captures and records
// keys in that form, so the same key tables serve both. The desktop reports keys by their evdev
// code (linux/input-event-codes.h); under X11 the native scan code of a key event is the X key code,
// which is the evdev code plus 8.

#include <cstdint>
#include <optional>

namespace keysmith::platform {

struct HookKey {
  std::uint8_t virtualKey = 0;
  std::uint8_t scanCode = 0;  // set 1, without the E0 prefix
  bool extended = false;

  friend bool operator==(const HookKey&, const HookKey&) = default;
};

inline constexpr std::uint32_t kXKeycodeOffset = 8;

// The hook form of an evdev key code; nothing for codes the tables do not know.
std::optional<HookKey> HookKeyOfEvdev(std::uint32_t evdevCode);

// The same for an X key code (evdev + 8); nothing for 0, which synthetic events carry.
inline std::optional<HookKey> HookKeyOfXKeycode(std::uint32_t keycode) {
  if (keycode < kXKeycodeOffset) return std::nullopt;
  return HookKeyOfEvdev(keycode - kXKeycodeOffset);
}

}  // namespace keysmith::platform
