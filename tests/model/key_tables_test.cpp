// The key tables checked against each other, so that a slip in one of them shows up as a
// contradiction with the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "model/keys.h"

namespace keysmith::model {
namespace {

// Each slot can be indexed in kKeyInfoTable whether or not a key lives there, so reading a field
// cannot tell a real record from an empty slot. The virtual-key test asks here first.
bool HasRecord(KeyId key) { return KeyRecord(key) != nullptr; }

TEST(KeyTables, EverySelectableListCodeHasOneRecordAndOnlyRightShiftTwo) {
  std::map<KeyListCode, std::vector<KeyId>> byCode;
  for (KeySlot s = 0; s < kKeyTableSlots; ++s) {
    // Slots are visited in ascending order, so the keys under one code end up lowest slot first,
    // and the vector comparison below depends on that order.
    if (kKeyInfoTable[s].listCode != kNoListCode) byCode[kKeyInfoTable[s].listCode].push_back(KeyOfSlot(s));
  }
  for (KeyListCode code = 0; code < kSelectableKeyCount; ++code) {
    // Code 103 is right Shift, held by two records: 0x036 in slot 0x36 and 0x136 in slot 0xB6.
    // KeyOfListCode gives just the lower one, so the pair has to be spelled out.
    const auto expected = code == 103 ? std::vector<KeyId>{0x036, 0x136} : std::vector<KeyId>{KeyOfListCode(code)};
    EXPECT_EQ(byCode[code], expected) << code;
  }
  // The unlisted records use each code of 0x8001 to 0x802D once, and nothing else.
  for (KeyListCode code = 0x8001; code <= 0x802D; ++code) EXPECT_EQ(byCode[code].size(), 1u) << code;
  // The lookups above have already inserted an empty entry for any expected code that was absent,
  // so a surplus here can only come from a code outside both ranges. 0x2D is the 45 codes from
  // 0x8001 to 0x802D.
  EXPECT_EQ(byCode.size(), kSelectableKeyCount + 0x2D);
  // The selectable rows are written in list order.
  for (std::size_t i = 0; i < detail::kSelectableKeyRows.size(); ++i) {
    EXPECT_EQ(detail::kSelectableKeyRows[i].listCode, i);
  }
}

TEST(KeyTables, EveryButtonShowsADistinctSelectableKeyAtADistinctLightingPosition) {
  std::set<int> controls, positions;
  std::set<KeyId> keys;
  for (const KeyButton& button : kKeyButtonTable) {
    const KeyInfoRecord* record = KeyRecord(button.key);
    // Must be an ASSERT, because the lines below dereference the record.
    ASSERT_NE(record, nullptr) << button.controlId;
    EXPECT_EQ(record->languageKey, button.nameKey) << button.controlId;
    EXPECT_LT(record->listCode, kSelectableKeyCount) << button.controlId;
    EXPECT_GE(button.lightingPosition, 0);
    // The G keys share one lighting position, and ordinary buttons have to stay below it so that
    // no button claims the same position.
    EXPECT_LT(button.lightingPosition, kGKeyLightingPosition);
    controls.insert(button.controlId);
    positions.insert(button.lightingPosition);
    keys.insert(button.key);
  }
  // Sets drop repeats, so a full-sized set proves that no two buttons share a control, a position
  // or a key.
  EXPECT_EQ(controls.size(), kKeyButtonCount);
  EXPECT_EQ(positions.size(), kKeyButtonCount);
  EXPECT_EQ(keys.size(), kKeyButtonCount);
  for (int g : kGKeyControlIds) EXPECT_FALSE(controls.count(g)) << g;
  EXPECT_EQ(std::set<int>(kGKeyControlIds.begin(), kGKeyControlIds.end()).size(), 9u);
}

TEST(KeyTables, FunctionCodesAgreeWithModifierPointerAndConsumerTables) {
  for (std::size_t bit = 0; bit < kModifierKeys.size(); ++bit) {
    // Bit n of the modifier byte stands for function code 0xE0 + n; right Shift, for instance, is
    // bit 5 and code 0xE5. Reordering kModifierKeys would break this.
    EXPECT_EQ(kKeyInfoTable[SlotOfKey(kModifierKeys[bit])].functionCode, 0xE0 + bit);
  }
  const std::pair<KeyId, FunctionCode> pointers[] = {
      {kKeyMouseLeft, 0xF1}, {kKeyMouseRight, 0xF2}, {kKeyMouseMiddle, 0xF3},
      {kKeyWheelUp, 0xF4}, {kKeyWheelDown, 0xF5}};
  for (const auto& [key, code] : pointers) EXPECT_EQ(kKeyInfoTable[SlotOfKey(key)].functionCode, code);
  // Every named media key carries a used consumer entry, and each used entry has one media key.
  std::set<FunctionCode> mediaCodes;
  for (const KeyInfoRecord& record : kKeyInfoTable) {
    if (!record.languageKey.starts_with("MEDIA_")) continue;
    EXPECT_GE(record.functionCode, kConsumerFunctionBase) << record.languageKey;
    EXPECT_LE(record.functionCode, kConsumerFunctionBase + 17) << record.languageKey;
    mediaCodes.insert(record.functionCode);
  }
  // Eighteen different codes within a range of eighteen values leave no consumer entry without a
  // media key.
  EXPECT_EQ(mediaCodes.size(), 18u);
  EXPECT_TRUE(std::all_of(kConsumerUsageTable.begin() + 18, kConsumerUsageTable.end(),
                          [](std::uint16_t u) { return u == 0; }));
}

TEST(KeyTables, EveryExpressibleKeyIsFoundAgainByItsUsageExceptTheTwoAliases) {
  std::set<KeyId> aliases;
  for (KeySlot s = 0; s < kKeyTableSlots; ++s) {
    const KeyId key = KeyOfSlot(s);
    const KeyUsage usage = UsageOfKey(key);
    // KeyOfUsage finds no key for these two kinds, so keeping them would report each such key as
    // an alias.
    if (usage.kind == UsageKind::None || usage.kind == UsageKind::Pointer) continue;
    // The reverse lookup returns the lowest slot with the code, so a key that shares its code with
    // a lower one comes back as that other key.
    if (KeyOfUsage(usage.kind, usage.code) != key) aliases.insert(key);
  }
  // Break shares Pause's code, and the second right Shift record the first one's.
  EXPECT_EQ(aliases, (std::set<KeyId>{0x146, 0x136}));
}

TEST(KeyTables, VirtualKeyTableGivesTheLowestRecordOfEachCodeWithTheListedExceptions) {
  // Virtual key to expected slot. The generic Shift, Ctrl and Alt codes lead to the left-hand
  // keys, 0x2C leads to slot 0xB7 (key 0x137, Print Screen), and the mouse-button codes lead to 0,
  // meaning no key.
  const std::map<int, int> exceptions = {
      {0x10, 0x2A}, {0x11, 0x1D}, {0x12, 0x38}, {0x2C, 0xB7}, {0x01, 0}, {0x02, 0},
      {0x04, 0},    {0x8B, 0xD2}, {0x8C, 0xD3}, {0x9C, 0xD4}, {0x9D, 0xD5}};
  for (int vk = 0; vk < 256; ++vk) {
    const int slot = kVirtualKeyTable[vk];
    // Exceptions are tested before the range 0x88 to 0x9F, since four of them lie inside it and
    // have a slot where the rest of the range must have 0.
    if (const auto it = exceptions.find(vk); it != exceptions.end()) {
      EXPECT_EQ(slot, it->second) << std::hex << vk;
    } else if (vk >= 0x88 && vk <= 0x9F) {
      EXPECT_EQ(slot, 0) << std::hex << vk;
    } else if (slot != 0) {
      EXPECT_TRUE(HasRecord(KeyOfSlot(static_cast<KeySlot>(slot)))) << std::hex << vk;
      EXPECT_EQ(kKeyInfoTable[slot].virtualKey, vk) << std::hex << vk;
      // Proves that the slot is the lowest one: no real record before it may carry the same
      // virtual key.
      for (int lower = 0; lower < slot; ++lower) {
        EXPECT_FALSE(HasRecord(KeyOfSlot(static_cast<KeySlot>(lower))) &&
                     kKeyInfoTable[lower].virtualKey == vk)
            << std::hex << vk;
      }
    }
  }
  // Every record's own first virtual key leads to some record (outside the excepted codes).
  for (KeySlot s = 0; s < kKeyTableSlots; ++s) {
    const int vk = kKeyInfoTable[s].virtualKey;
    if (!HasRecord(KeyOfSlot(s)) || exceptions.count(vk) || (vk >= 0x88 && vk <= 0x9F)) continue;
    EXPECT_NE(kVirtualKeyTable[vk], 0) << std::hex << KeyOfSlot(s);
  }
}

}  // namespace
}  // namespace keysmith::model
