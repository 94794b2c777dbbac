// Random configurations survive building the keyboard's tables and decoding them again, as far as
// the table can carry them.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "model/key_function_table.h"
#include "model/keys.h"
#include "support/macro_ids.h"

namespace keysmith::model {
namespace {

struct Variant {
  KeyTableGeometry geometry;
  std::vector<std::uint8_t> defaults;
};

std::vector<Variant> Variants() {
  std::vector<std::uint8_t> withGKeys(kBuiltInDefaultKeyTable.begin(), kBuiltInDefaultKeyTable.end());
  // The larger keyboard's last two positions name G5 and G-key record 14 (second set).
  const std::uint8_t gEntries[] = {0x06, 0xA2, 0x05, 0x06, 0xA2, 0x0E};
  std::copy(std::begin(gEntries), std::end(gEntries), withGKeys.begin() + 126 * 3);
  return {{kGeometry126Keys, {kBuiltInDefaultKeyTable.begin(), kBuiltInDefaultKeyTable.begin() + 378}},
          {kGeometry128Keys, withGKeys}};
}

// Every key a SingleKey record can name and get back: the selectable keys, except Break, which
// the keyboard only knows by Pause's key code.
std::vector<KeyId> CarriableKeys() {
  std::vector<KeyId> keys;
  for (KeyListCode code = 0; code < kSelectableKeyCount; ++code) {
    if (KeyOfListCode(code) != 0x146) keys.push_back(KeyOfListCode(code));
  }
  return keys;
}

TEST(KeyFunctionTableRoundTrip, RandomAssignmentsComeBackFromTheirTables) {
  std::mt19937 random(20261214);
  const std::vector<KeyId> keys = CarriableKeys();
  for (const Variant& variant : Variants()) {
    // The slots that the table can carry: those a default entry names.
    std::set<std::size_t> slots;
    for (std::size_t i = 0; i < variant.geometry.keyCount; ++i) {
      const auto* e = &variant.defaults[i * 3];
      const KeySlot slot = SlotOfKey(KeyOfImageEntry(e[0], e[1], e[2]));
      if (slot != 0) slots.insert(slot);
    }
    for (int round = 0; round < 50; ++round) {
      // Up to 100 macros with ids 1 to 100 in a random order.
      std::vector<std::uint16_t> ids(100);
      std::iota(ids.begin(), ids.end(), std::uint16_t{1});
      std::shuffle(ids.begin(), ids.end(), random);
      ids.resize(std::uniform_int_distribution<std::size_t>(1, 100)(random));
      const MacroList macros = testing::MacrosWithIds(ids);
      AssignmentTable table;
      InitAssignmentTable(table);
      const std::size_t p = round % 3;
      ProfileBlock block = BlockOf(table, p);
      InitProfileBlock(block);
      std::array<KeyAssignment, kProfileBlockSlots> expected{};
      std::copy(block.begin(), block.end(), expected.begin());
      for (std::size_t slot : slots) {
        KeyAssignment& record = block[slot];
        KeyAssignment& want = expected[slot];
        switch (std::uniform_int_distribution<int>(0, 6)(random)) {
          case 0:
            break;  // keeps its own function
          case 1:
            record.type = want.type = AssignmentType::NoFunction;
            break;
          case 2:
            record.type = want.type = AssignmentType::SingleKey;
            record.value = want.value = keys[random() % keys.size()];
            break;
          case 3: {
            const std::size_t position = random() % macros.size();
            record.type = want.type = AssignmentType::PlayMacro;
            record.value = macros[position].id;
            want.value = static_cast<std::uint32_t>(position + 1);  // read back by position
            break;
          }
          case 4:
            record.type = want.type = AssignmentType::StopMacro;
            break;
          case 5:
            record.type = want.type = AssignmentType::Multimedia;
            record.value = want.value = static_cast<std::uint32_t>(random() % kMediaKeyTable.size());
            break;
          default:
            record.type = want.type = AssignmentType::FunctionKey;
            record.value = want.value = static_cast<std::uint32_t>(random() % kFunctionKeyCount);
            break;
        }
      }
      std::vector<std::uint8_t> built(variant.geometry.tableSize);
      ASSERT_TRUE(BuildKeyFunctionTable(block, macros, variant.defaults, variant.geometry, built));
      // A key set to what it does anyway is indistinguishable from an unchanged key.
      for (std::size_t i = 0; i < variant.geometry.keyCount; ++i) {
        if (!std::equal(built.begin() + i * 3, built.begin() + i * 3 + 3, variant.defaults.begin() + i * 3)) continue;
        const auto* e = &variant.defaults[i * 3];
        const KeySlot slot = SlotOfKey(KeyOfImageEntry(e[0], e[1], e[2]));
        if (slot != 0) expected[slot] = KeyAssignment{.tag = GCodeOfSlot(slot)};
      }
      std::array<KeyAssignment, kProfileBlockSlots> decoded{};
      ASSERT_TRUE(DecodeKeyFunctionTable(decoded, built, variant.defaults, variant.geometry));
      EXPECT_EQ(decoded, expected) << "keys " << variant.geometry.keyCount << " round " << round;
      // Building the decoded block again gives the same table.
      std::vector<std::uint8_t> rebuilt(variant.geometry.tableSize);
      std::vector<std::uint16_t> positionIds(macros.size());
      std::iota(positionIds.begin(), positionIds.end(), std::uint16_t{1});
      const MacroList byPosition = testing::MacrosWithIds(positionIds);
      ASSERT_TRUE(BuildKeyFunctionTable(decoded, byPosition, variant.defaults, variant.geometry, rebuilt));
      EXPECT_EQ(rebuilt, built);
    }
  }
}

}  // namespace
}  // namespace keysmith::model
