#pragma once
// A key's identity and the slot of its record. Keyboard keys are named by their PC scan code of
// set 1, plus 0x100 for keys sent with the E0 prefix; mouse, media and system functions use the
// same form in 0x110 to 0x17E. Values from 0x200 up only come from decoding the keyboard's default
// table, where 0x1FF + n names G-key record n.

#include <cstdint>

namespace keysmith::model {

using KeyId = std::uint16_t;
// Index of a key's record: 0 to 255 in the key table; from a KeyId of 0x200 and up it is an
// assignment slot of a profile block (256 and up).
using KeySlot = std::uint16_t;
using FunctionCode = std::uint8_t;
// Position in the list of selectable keys (0 to 110), 0x8001 and up for keys never offered.
using KeyListCode = std::uint16_t;

inline constexpr KeyId kNoKey = 0;
inline constexpr KeyListCode kNoListCode = 0xFFFF;
inline constexpr KeyListCode kSelectableKeyCount = 111;
inline constexpr KeySlot kKeyTableSlots = 256;

// Keys that other code names directly.
inline constexpr KeyId kKeyRightShift = 0x036;  // the right Shift record that is used
inline constexpr KeyId kKeyRightShiftSecond = 0x136;
inline constexpr KeyId kKeyPause = 0x045;
inline constexpr KeyId kKeyNumLock = 0x145;
inline constexpr KeyId kKeyMouseLeft = 0x171;
inline constexpr KeyId kKeyMouseRight = 0x172;
inline constexpr KeyId kKeyMouseMiddle = 0x173;
inline constexpr KeyId kKeyWheelUp = 0x161;
inline constexpr KeyId kKeyWheelDown = 0x162;
// G-key record n (1 to 18) as the default table names it: slot 255 + n of a profile block.
inline constexpr KeyId kGKeyImageBase = 0x1FF;

// Plain keys keep their scan code; E0 keys land in 0x80 to 0xFF (0x11D gives 0x9D).
constexpr KeySlot SlotOfKey(KeyId key) {
  if (key < 0x100) return key;
  if (key < 0x200) return static_cast<KeySlot>((key & 0xFF) ^ 0x80);
  return static_cast<KeySlot>(key - 0x100);
}

constexpr KeyId KeyOfSlot(KeySlot slot) {
  return slot < 0x80 ? slot : static_cast<KeyId>(slot + 0x80);
}

}  // namespace keysmith::model
