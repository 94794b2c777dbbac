#include "model/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace keysmith::model {
namespace {

constexpr std::uint32_t HookParam(std::uint32_t scan, bool extended) {
  return (scan << 16) | (extended ? 1u << 24 : 0u) | 1u;  // repeat count 1 in the low bits
}

TEST(KeySlots, E0KeysLandInTheUpperHalfAndGKeyValuesInTheAssignmentSlots) {
  struct Case {
    KeyId key;
    KeySlot slot;
  };
  const Case cases[] = {{0x01E, 0x1E}, {0x11D, 0x9D}, {0x145, 0xC5}, {0x045, 0x45},
                        {0x171, 0xF1}, {0x17E, 0xFE}, {0x200, 0x100}, {0x1FF + 18, 273}};
  for (const Case& c : cases) EXPECT_EQ(SlotOfKey(c.key), c.slot) << std::hex << c.key;
  EXPECT_EQ(KeyOfSlot(0x9D), 0x11D);
  EXPECT_EQ(KeyOfSlot(0x7F), 0x07F);
  for (KeySlot s = 0; s < kKeyTableSlots; ++s) EXPECT_EQ(SlotOfKey(KeyOfSlot(s)), s);
  // 0x145 is Num Lock, 0x045 Pause: two different records.
  EXPECT_EQ(kKeyInfoTable[SlotOfKey(0x145)].languageKey, "IDS_KEYBOARD_NUM");
  EXPECT_EQ(kKeyInfoTable[SlotOfKey(0x045)].languageKey, "IDS_KEYBOARD_PAUSE");
}

TEST(KeyLists, ListCodesMapToTheLowestSlotAndUnknownCodesToNothing) {
  EXPECT_EQ(KeyOfListCode(103), 0x036);
  EXPECT_EQ(KeyOfListCode(0), 0x01E);
  EXPECT_EQ(KeyOfListCode(110), 0x162);
  EXPECT_EQ(KeyOfListCode(111), kNoKey);
  EXPECT_EQ(KeyOfListCode(0x802D), 0x064);
  EXPECT_EQ(KeyOfListCode(kNoListCode), kNoKey);
  EXPECT_EQ(ListCodeOfKey(0x136), 103);
  EXPECT_EQ(ListCodeOfKey(0x0FF), kNoListCode);  // empty slot
  EXPECT_EQ(ListCodeOfKey(0x305), kNoListCode);  // beyond the key table
}

TEST(KeyNames, NamesComeFromTheLanguageTextOrTheUnknownKeyFormat) {
  MapTextLookup texts{{"IDS_KEYBOARD_A", "A"}, {"UNKNOWN_KEY", "Key %d"},
                      {"IDS_KEYBOARD_B", ""}};
  EXPECT_EQ(KeyName(texts, 0x01E), "A");
  EXPECT_EQ(KeyName(texts, 0x064), "Key 100");  // F13 has no language key
  EXPECT_EQ(KeyName(texts, 0x0FF), "Key 255");  // empty slot
  EXPECT_EQ(KeyName(texts, 0x030), "Key 48");   // present but empty text
  EXPECT_EQ(KeyName(texts, 0x302), "Key 770");
  // A text missing from the file is "#Error", which is a name like any other.
  EXPECT_EQ(KeyName(texts, 0x02E), "#Error");
  EXPECT_EQ(ListKeyName(texts, 0), "A");
  EXPECT_EQ(ListKeyName(texts, 111), "");
  EXPECT_EQ(ListKeyName(texts, 0x802D), "");  // the record exists but has no name
}

TEST(KeyNames, LongNamesAreCutToWholeCharacters) {
  std::string longName;
  for (int i = 0; i < 300; ++i) longName += "\xC3\xA9";  // é, two bytes each
  MapTextLookup texts{{"IDS_KEYBOARD_A", longName}, {"UNKNOWN_KEY", std::string(400, 'x')}};
  const std::string name = KeyName(texts, 0x01E);
  EXPECT_EQ(name.size(), 2 * kMaxKeyNameLength);
  EXPECT_EQ(name, longName.substr(0, 2 * kMaxKeyNameLength));
  EXPECT_EQ(KeyName(texts, 0x064), std::string(kMaxKeyNameLength, 'x'));
}

TEST(KeyUsages, FunctionCodeRangesGiveTheirUsageKinds) {
  struct Case {
    KeyId key;
    KeyUsage usage;
  };
  const Case cases[] = {
      {0x01E, {UsageKind::Keyboard, 0x04}}, {0x120, {UsageKind::Keyboard, 0xCD}},
      {0x15E, {UsageKind::System, 0x81}},   {0x163, {UsageKind::System, 0x83}},
      {0x171, {UsageKind::Pointer, 0xF1}},  {0x162, {UsageKind::Pointer, 0xF5}},
      {0x02A, {UsageKind::Keyboard, 0xE1}}, {0x054, {UsageKind::None, 0}},
      {0x0FF, {UsageKind::None, 0}},        {0x301, {UsageKind::None, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(UsageOfKey(c.key), c.usage) << std::hex << c.key;
}

TEST(KeyUsages, UsagesFindTheLowestKeyWithThatFunctionCode) {
  struct Case {
    UsageKind kind;
    std::uint16_t code;
    KeyId key;
  };
  const Case cases[] = {
      {UsageKind::Consumer, 0x00E2, 0x120},  // Mute
      {UsageKind::Consumer, 0x00B6, 0x110},  // previous track
      {UsageKind::Consumer, 0x0999, kNoKey},
      {UsageKind::System, 0x84, kNoKey},
      {UsageKind::System, 0x82, 0x15F},
      {UsageKind::Keyboard, 0x48, 0x045},  // Pause and Break share 0x48: the lower slot
      {UsageKind::Keyboard, 0xE5, 0x036},  // both right Shift records: the used one
      {UsageKind::Keyboard, 0x85, 0x07E},
      {UsageKind::Keyboard, 0x1234, kNoKey},
      {UsageKind::Pointer, 0xF1, kNoKey},  // pointer functions are not looked up by usage
      {UsageKind::None, 0x04, kNoKey},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyOfUsage(c.kind, c.code), c.key) << static_cast<int>(c.kind) << " " << c.code;
  }
}

TEST(KeyUsages, ModifierBitsNameTheLowestSetBit) {
  EXPECT_EQ(KeyOfModifierBits(0x22), 0x02A);
  EXPECT_EQ(KeyOfModifierBits(0x80), 0x15C);
  EXPECT_EQ(KeyOfModifierBits(0x00), kNoKey);
  for (std::size_t bit = 0; bit < 8; ++bit) {
    const auto mask = static_cast<std::uint8_t>(1u << bit);
    EXPECT_EQ(ModifierBitOfKey(KeyOfModifierBits(mask)), mask);
  }
  EXPECT_EQ(ModifierBitOfKey(0x136), 0);  // only the used right Shift record is a modifier
}

TEST(KeyFromHookEvent, ScanCodeWinsWhenConsistentWithTheVirtualKey) {
  struct Case {
    std::uint32_t vk;
    std::uint32_t lParam;
    KeyId key;
  };
  const Case cases[] = {
      {0x24, HookParam(0x47, false), 0x047},  // keypad 7 with Num Lock off
      {0x24, HookParam(0x47, true), 0x147},   // the Home key
      {0x41, 0, 0x01E},                       // synthetic: no scan code
      {0x10, 0, 0x02A},                       // generic Shift without scan code: left Shift
      {0xA1, HookParam(0x36, false), 0x036},  // right Shift
      {0x10, HookParam(0x36, false), 0x036},  // right Shift whatever the virtual key says
      {0xA3, HookParam(0x1D, true), 0x11D},   // right Ctrl
      {0x11, HookParam(0x1D, false), 0x01D},  // generic Ctrl with left Ctrl's scan code
      {0xFF, HookParam(0x70, false), 0x070},  // no virtual key: the scan code
      {0x0D, HookParam(0x1C, true), 0x11C},   // keypad Enter
      {0x0D, HookParam(0x1C, false), 0x01C},
      {0x2C, HookParam(0x37, true), 0x137},  // Print Screen
      {0x2C, 0, 0x137},                      // 0x2C without scan code: Print Screen, not Sys Req
      {0x41, HookParam(0x30, false), 0x01E},  // scan code of B with A's virtual key: by key
      {0x01, 0, kNoKey},                      // mouse-button codes give no key
      {0x300, HookParam(0x30, false), kNoKey},  // out-of-range virtual key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyFromHookEvent(c.vk, c.lParam), c.key) << std::hex << c.vk << " " << c.lParam;
  }
}

TEST(KeyFromHookEvent, EverySelectableKeyIsRecognisedFromItsOwnEvent) {
  for (KeyListCode code = 0; code < kSelectableKeyCount; ++code) {
    const KeyId key = KeyOfListCode(code);
    const KeyInfoRecord& record = kKeyInfoTable[SlotOfKey(key)];
    const std::uint32_t lParam = HookParam(key & 0xFF, key >= 0x100);
    EXPECT_EQ(KeyFromHookEvent(record.virtualKey, lParam), key) << std::hex << key;
    EXPECT_EQ(KeyFromHookEvent(record.secondVirtualKey, lParam), key) << std::hex << key;
  }
}

TEST(KeyButtons, LightingPositionsAndRowsByControl) {
  EXPECT_EQ(LightingPositionOfControl(1143), 125);
  EXPECT_EQ(LightingPositionOfControl(1000), 125);
  EXPECT_EQ(LightingPositionOfControl(1022), 0);  // Esc sits at position 0
  EXPECT_EQ(LightingPositionOfControl(4242), 0);
  EXPECT_EQ(LightingPositionOfControl(1058), 64);
  EXPECT_EQ(ButtonRowOfControl(1058), 0);
  EXPECT_EQ(ButtonRowOfControl(1222), 104);
  EXPECT_EQ(ButtonRowOfControl(1143), std::nullopt);
  EXPECT_EQ(GKeyOfControl(1143), 9);
  EXPECT_EQ(GKeyOfControl(1140), 6);
  EXPECT_EQ(GKeyOfControl(1058), std::nullopt);
}

}  // namespace
}  // namespace keysmith::model
