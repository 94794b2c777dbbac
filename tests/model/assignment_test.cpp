#include "model/assignment.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "model/keys.h"

namespace keysmith::model {
namespace {

TEST(KeyAssignment, EncodesSixteenLittleEndianBytesAndDecodesThemBack) {
  const KeyAssignment record{AssignmentType::PlayMacro, 0x0301, 0x11223344, 0xA1B2C3D4, 0x0000FF01};
  std::array<std::uint8_t, kKeyAssignmentSize> bytes{};
  EncodeKeyAssignment(record, bytes);
  const std::array<std::uint8_t, kKeyAssignmentSize> expected{0x04, 0x00, 0x01, 0x03, 0x44, 0x33,
                                                              0x22, 0x11, 0xD4, 0xC3, 0xB2, 0xA1,
                                                              0x01, 0xFF, 0x00, 0x00};
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(DecodeKeyAssignment(bytes), record);
  // A type this program does not know survives a round trip unchanged.
  bytes[0] = 0x34;
  bytes[1] = 0x12;
  EXPECT_EQ(static_cast<std::uint16_t>(DecodeKeyAssignment(bytes).type), 0x1234);
}

TEST(ProfileBlocks, NewBlocksCarryTheGCodesInBothGKeySets) {
  AssignmentTable table;
  table.fill({AssignmentType::NoFunction, 7, 7, 7, 7});
  InitAssignmentTable(table);
  for (std::size_t index = 0; index < kAssignmentCount; ++index) {
    const std::size_t block = index / kProfileBlockSlots;
    const std::size_t slot = index % kProfileBlockSlots;
    std::uint16_t tag = 0;
    if (block == 0 && slot >= 256 && slot <= 264) tag = static_cast<std::uint16_t>(0x301 + slot - 256);
    if (block == 0 && slot >= 265 && slot <= 273) tag = static_cast<std::uint16_t>(0x1301 + slot - 265);
    EXPECT_EQ(table[index], KeyAssignment{.tag = tag}) << index;
  }
  // A block rebuilt from the keyboard gets the G codes in its own block, whichever it is.
  InitProfileBlock(BlockOf(table, 2));
  EXPECT_EQ(BlockOf(table, 2)[256].tag, 0x301);
  EXPECT_EQ(BlockOf(table, 2)[273].tag, 0x1309);
  EXPECT_EQ(BlockOf(table, 2)[274].tag, 0);
  EXPECT_EQ(BlockOf(table, 1)[256].tag, 0);
}

TEST(MediaKeys, EveryEntryIsNamedByTheMediaKeyWithItsUsage) {
  for (std::size_t m = 0; m < kMediaKeyTable.size(); ++m) {
    const MediaKey& media = kMediaKeyTable[m];
    // The named key sends the same consumer usage, and its language key ends in m + 1.
    EXPECT_EQ(KeyOfUsage(UsageKind::Consumer, media.usage), media.namedAs) << m;
    const KeyInfoRecord* record = KeyRecord(media.namedAs);
    ASSERT_NE(record, nullptr) << m;
    EXPECT_TRUE(record->languageKey.ends_with("_" + std::to_string(m + 1))) << record->languageKey;
  }
  EXPECT_EQ(FunctionKeyTextKey(0), "FUNC_KEY_DESC1");
  EXPECT_EQ(FunctionKeyTextKey(10), "FUNC_KEY_DESC11");
}

}  // namespace
}  // namespace keysmith::model
