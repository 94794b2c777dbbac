/*
 * Pins down the in-memory configuration: a table of UTF-16 texts keyed by assignment index,
 * records that are stored or cleared per profile block, and an editing copy that reaches the
 * active copy only through CopyEditingToActive. Records and texts share one index, block *
 * kProfileBlockSlots + slot, so a store has to keep both in step. The tests check byte totals,
 * refused indices and untouched neighbours as well as the value that was written.
 */
#include "model/configuration.h"

#include <gtest/gtest.h>

#include "model/key_button_table.h"

namespace keysmith::model {
namespace {

TEST(StringTable, KeepsByteLengthsWithTerminatorAndTheirTotal) {
  StringTable strings;
  // Ten UTF-16 units plus the terminator make 11 * 2 = 22 bytes; with the 2 bytes of the empty
  // text the total is 24.
  strings.Set(3, u"0123456789");
  strings.Set(700, u"");
  EXPECT_EQ(strings.ByteLength(3), 22u);
  EXPECT_EQ(strings.ByteLength(700), 2u);  // an empty text still has its terminator
  EXPECT_TRUE(strings.Has(700));
  EXPECT_EQ(strings.TotalBytes(), 24u);
  strings.Set(3, u"ab");  // replacing releases the old text first
  EXPECT_EQ(strings.TotalBytes(), 8u);
  EXPECT_EQ(strings.Text(3), u"ab");
  strings.Release(700);
  // A second release of the same slot must not subtract its 2 bytes again, so the total stays at
  // 6.
  strings.Release(700);
  EXPECT_EQ(strings.TotalBytes(), 6u);
  // kAssignmentCount is the first index past the end. Set ignores it, and the reads answer with
  // zero and an empty text.
  strings.Set(kAssignmentCount, u"out of range");
  EXPECT_EQ(strings.ByteLength(kAssignmentCount), 0u);
  EXPECT_EQ(strings.Text(kAssignmentCount), u"");
  EXPECT_EQ(strings.TotalBytes(), 6u);
}

TEST(StringTable, EqualityIsBySlotsWhetherOrNotATableHeldATextBefore) {
  const StringTable fresh;
  StringTable released;
  released.Set(5, u"gone");
  released.Release(5);
  EXPECT_EQ(released, fresh);
  EXPECT_EQ(fresh, released);
  StringTable empty;
  empty.Set(5, u"");  // an empty text is not no text
  EXPECT_NE(empty, fresh);
  EXPECT_NE(fresh, empty);
  StringTable elsewhere;
  elsewhere.Set(6, u"");
  EXPECT_NE(empty, elsewhere);  // same total, another slot
}

TEST(StoreAssignment, WritesTypeTagAndValueReleasesTheTextAndKeepsTheReservedBytes) {
  Configuration config;
  const std::size_t index = 2 * kProfileBlockSlots + 0x1E;
  config.Editing().assignments[index] = {AssignmentType::LaunchProgram, 0, 0, 0xAABBCCDD, 0x11};
  config.Editing().strings.Set(index, u"/usr/bin/true");
  // A text in the next slot shows that only the stored slot's text is released. What remains is
  // four units plus the terminator, 10 bytes.
  config.Editing().strings.Set(index + 1, u"kept");
  ASSERT_TRUE(StoreAssignment(config, 2, 0x1E, AssignmentType::PlayMacro, 3, 7));
  EXPECT_EQ(config.Editing().assignments[index],
            (KeyAssignment{AssignmentType::PlayMacro, 3, 7, 0xAABBCCDD, 0x11}));
  EXPECT_FALSE(config.Editing().strings.Has(index));
  EXPECT_EQ(config.Editing().strings.TotalBytes(), 10u);
  // The active copy is not the editing copy.
  EXPECT_EQ(config.Active().assignments[index], KeyAssignment{});
}

TEST(StoreAssignment, RefusesProfilesAndSlotsOutsideTheBlocks) {
  Configuration config;
  const ConfigurationCopy before = config.Editing();
  EXPECT_FALSE(StoreAssignment(config, 4, 0, AssignmentType::NoFunction, 0, 0));
  EXPECT_FALSE(StoreAssignment(config, -1, 0, AssignmentType::NoFunction, 0, 0));
  EXPECT_FALSE(StoreAssignment(config, 0, 512, AssignmentType::NoFunction, 0, 0));
  EXPECT_EQ(config.Editing(), before);
  // The last slot of the last block is accepted, which fixes the limits at profiles 0 to 3 and
  // slots 0 to 511.
  EXPECT_TRUE(StoreAssignment(config, 3, 511, AssignmentType::NoFunction, 0, 0));
}

TEST(ClearProfileAssignments, ClearsButtonKeysAndG1ToG9OfOneProfileOnly) {
  Configuration config;
  const KeyAssignment used{AssignmentType::SingleKey, 0x55, 0x01E, 9, 9};
  for (auto& record : config.Editing().assignments) record = used;
  config.Editing().strings.Set(1 * kProfileBlockSlots + 0x1E, u"text");
  ASSERT_TRUE(ClearProfileAssignments(config, 1));
  for (std::size_t index = 0; index < kAssignmentCount; ++index) {
    const std::size_t slot = index % kProfileBlockSlots;
    // Slots 265 to 273, the second G-key set, are deliberately not counted as cleared and must
    // keep their records.
    bool cleared = index / kProfileBlockSlots == 1 && slot >= 256 && slot <= 264;
    for (const KeyButton& button : kKeyButtonTable) {
      cleared = cleared || (index / kProfileBlockSlots == 1 && slot == SlotOfKey(button.key));
    }
    // A cleared G slot equals KeyAssignment{}, so its tag becomes 0 too and does not return to the
    // G code that a new block carries.
    EXPECT_EQ(config.Editing().assignments[index], cleared ? KeyAssignment{} : used) << index;
  }
  // Keys without a button (the mouse keys, the second right Shift) and texts stay.
  EXPECT_EQ(config.Editing().assignments[kProfileBlockSlots + SlotOfKey(0x171)], used);
  EXPECT_EQ(config.Editing().assignments[kProfileBlockSlots + SlotOfKey(0x136)], used);
  EXPECT_TRUE(config.Editing().strings.Has(kProfileBlockSlots + 0x1E));
  // Clearing refuses profile 3, although StoreAssignment accepts that block.
  EXPECT_FALSE(ClearProfileAssignments(config, 3));
  EXPECT_FALSE(ClearProfileAssignments(config, -1));
}

TEST(Configuration, StartsAsANewConfigurationAndApplyCopiesEverything) {
  Configuration config;
  ConfigurationCopy fresh;
  EXPECT_EQ(config.Editing().assignments[256].tag, 0x301);
  EXPECT_EQ(config.Active(), fresh);
  // Records, texts and macros each get one change, so a copy that left out one of them would fail
  // the comparison.
  config.Editing().assignments[5] = {AssignmentType::StopMacro};
  config.Editing().strings.Set(9, u"x");
  MacroRecord macro;
  macro.id = 1;
  macro.name = u"abc";
  config.Editing().macros.push_back(macro);
  config.CopyEditingToActive();
  EXPECT_EQ(config.Active(), config.Editing());
}

}  // namespace
}  // namespace keysmith::model
