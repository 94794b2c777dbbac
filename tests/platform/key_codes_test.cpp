/*
 * Checks the translation of Linux evdev and X key codes into the virtual key, scan code and
 * extended flag of a Windows keyboard hook. Fixed samples pin single keys; a sweep then feeds
 * translated codes through the model's own key lookup to prove that its tables can be reached.
 */
#include "platform/key_codes.h"

#include <gtest/gtest.h>

#include <set>

#include "model/assignment.h"
#include "model/key_button_table.h"
#include "model/keys.h"

namespace keysmith::platform {
namespace {

model::KeyId KeyOf(const HookKey& k) {
  // Packs the event as Windows does, scan code from bit 16 and extended flag in bit 24: right
  // Ctrl, 0x1D extended, gives 0x011D0000.
  const std::uint32_t lParam =
      (static_cast<std::uint32_t>(k.scanCode) << 16) | (k.extended ? 1u << 24 : 0u);
  return model::KeyFromHookEvent(k.virtualKey, lParam);
}

TEST(KeyCodes, EvdevCodesInTheHookForm) {
  struct Case {
    std::uint32_t evdev;
    HookKey hook;
  };
  // Num Lock and Pause share scan code 0x45, so the virtual key and the extended flag must tell
  // them apart.
  const Case cases[] = {
      {30, {0x41, 0x1E, false}},   // A
      {97, {0xA3, 0x1D, true}},    // right Ctrl
      {96, {0x0D, 0x1C, true}},    // keypad Enter
      {69, {0x90, 0x45, true}},    // Num Lock
      {119, {0x13, 0x45, false}},  // Pause
      {99, {0x2C, 0x37, true}},    // Print Screen
      {125, {0x5B, 0x5B, true}},   // left Windows
      {127, {0x5D, 0x5D, true}},   // menu key
      {113, {0xAD, 0x20, true}},   // Mute
  };
  for (const Case& c : cases) EXPECT_EQ(HookKeyOfEvdev(c.evdev), c.hook) << c.evdev;
  EXPECT_EQ(HookKeyOfXKeycode(30 + kXKeycodeOffset), HookKeyOfEvdev(30));
  for (std::uint32_t unknown : {0u, 84u, 240u, 0xFFFFu}) EXPECT_FALSE(HookKeyOfEvdev(unknown));
  EXPECT_FALSE(HookKeyOfXKeycode(0));
}

// Every key of the main window's keyboard can be captured from the desktop's key events.
TEST(KeyCodes, EveryKeyButtonsKeyComesFromSomeEvdevCode) {
  std::set<model::KeyId> reachable;
  for (std::uint32_t code = 0; code < 256; ++code) {
    // Codes without a translation are skipped.
    if (const auto hook = HookKeyOfEvdev(code)) reachable.insert(KeyOf(*hook));
  }
  for (const auto& row : model::kKeyButtonTable) {
    EXPECT_TRUE(reachable.count(row.key)) << std::hex << row.key;
  }
  for (const auto& media : model::kMediaKeyTable) {
    EXPECT_TRUE(reachable.count(media.namedAs)) << std::hex << media.namedAs;
  }
}

}  // namespace
}  // namespace keysmith::platform
