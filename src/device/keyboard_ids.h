#pragma once
// Which HID interfaces belong to the keyboard: its two vendor/product id pairs, the top-level
// collections of its command and notification interfaces, and the cheap test on a device path's
// text that runs before an interface is opened. Pure functions, shared by `keysmithctl devices`
// and the connection monitor.

#include <cstdint>
#include <optional>
#include <string_view>

namespace keysmith::device {

enum class KeyboardVariant { first, second };

struct KeyboardIds {
  uint16_t vendorId;
  uint16_t productId;
};

inline constexpr KeyboardIds kFirstVariantIds{0x0C45, 0x7672};
inline constexpr KeyboardIds kSecondVariantIds{0x320F, 0x505B};

// Top-level collection of the vendor-defined command interface.
inline constexpr uint16_t kCommandUsagePage = 0xFF1C;
inline constexpr uint16_t kCommandUsage = 0x0092;
// Top-level collection of the consumer-control interface that carries notifications.
inline constexpr uint16_t kNotificationUsagePage = 0x000C;
inline constexpr uint16_t kNotificationUsage = 0x0001;

// The USB interface whose HID report descriptor holds both the command and the notification
// collections (the keyboard's interface 0 is its boot keyboard). The udev rule grants this one.
inline constexpr uint8_t kVendorUsbInterface = 1;

// The variant a vendor/product id pair names; nothing for any other pair.
std::optional<KeyboardVariant> VariantOf(uint16_t vendorId, uint16_t productId);

// The ids written in a device path: the hexadecimal number after the first "vid_" (any letter
// case), and the same for "pid_", read the way "%x" of scanf reads (leading blanks, a sign and a
// "0x" are accepted, reading stops at the first non-hex character). A missing tag or a tag
// followed by no number reads as 0. Only the low 16 bits of each number are kept.
KeyboardIds IdsInPath(std::string_view path);

// True when the ids written in the path are one of the keyboard's pairs.
bool PathPassesPreFilter(std::string_view path);

bool IsCommandInterface(uint16_t vendorId, uint16_t productId, uint16_t usagePage, uint16_t usage);
bool IsNotificationInterface(uint16_t vendorId, uint16_t productId, uint16_t usagePage,
                             uint16_t usage);

}  // namespace keysmith::device
