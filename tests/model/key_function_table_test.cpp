/*
 * Tests the translation between a profile's assignment records and the keyboard's key table, which
 * holds three bytes (kind, sub, data) per matrix position. In both directions the default table
 * decides which key, and so which slot, a position belongs to; a position whose default entry
 * names no key is left alone. Building starts from the defaults and overwrites the entries of
 * changed records, while decoding starts from a new block and records only the entries that differ
 * from the defaults. Most tests change one position, usually Esc at position 8, and compare the
 * whole result, so a stray change elsewhere fails as well.
 */
#include "model/key_function_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "model/keys.h"
#include "support/macro_ids.h"

namespace keysmith::model {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing::MacrosWithIds;

// Builds one profile's table and returns all of its bytes. The output starts as 0xEE, so a byte
// the builder fails to write shows up in the comparison.
Bytes Build(const AssignmentTable& table, std::size_t p, const MacroList& macros,
            const KeyTableGeometry& geometry = kGeometry126Keys,
            std::span<const std::uint8_t> defaults = kBuiltInDefaultKeyTable) {
  Bytes out(geometry.tableSize, 0xEE);
  // EXPECT and not ASSERT, because GoogleTest's fatal assertions need a function that returns
  // void.
  EXPECT_TRUE(BuildKeyFunctionTable(BlockOf(table, p), macros, defaults, geometry, out));
  return out;
}

Bytes BuiltInTable(std::size_t size) {
  return Bytes(kBuiltInDefaultKeyTable.begin(), kBuiltInDefaultKeyTable.begin() + size);
}

constexpr std::size_t kEscSlot = 0x01;  // the key at position 8 of the built-in table

TEST(KeyOfImageEntry, NamesTheKeyOfEachEntryKind) {
  struct Case {
    std::uint8_t kind, sub, data;
    KeyId key;
  };
  // For kind 0x02 with sub 0x01 the data byte is a modifier bit, and with sub 0x02 it is a key
  // code. Kind 0x03 holds a consumer usage with its low byte first, so B6 00 is usage 0x00B6. Kind
  // 0x06 with sub 0xA2 numbers the G keys from 1: data 0x12 is the 18th and gives 0x200 + 17 =
  // 0x211.
  const Case cases[] = {
      {0x01, 0x01, 0x01, 0x171}, {0x01, 0x01, 0x04, 0x173}, {0x01, 0x05, 0xFF, 0x162},
      {0x01, 0x01, 0x03, kNoKey}, {0x01, 0x02, 0x01, kNoKey},
      {0x02, 0x02, 0x29, 0x001}, {0x02, 0x01, 0x02, 0x02A}, {0x02, 0x07, 0x40, 0x138},
      {0x02, 0x01, 0x00, kNoKey}, {0x03, 0xB6, 0x00, 0x110}, {0x03, 0x99, 0x01, kNoKey},
      {0x04, 0x82, 0x00, 0x15F}, {0x04, 0x84, 0x00, kNoKey}, {0x06, 0xA2, 0x01, 0x200},
      {0x06, 0xA2, 0x12, 0x211}, {0x06, 0xA1, 0x01, kNoKey}, {0x05, 0x00, 0x00, kNoKey},
      {0x05, 0x02, 0x02, kNoKey}, {0x00, 0x00, 0x00, kNoKey}, {0xFF, 0xFF, 0xFF, kNoKey},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyOfImageEntry(c.kind, c.sub, c.data), c.key)
        << std::hex << int(c.kind) << " " << int(c.sub) << " " << int(c.data);
  }
}

// A new block holds no changed functions, so the defaults must pass through byte for byte. The
// 512-byte case also covers the zeros after the last built-in entry.
TEST(BuildKeyFunctionTable, ANewConfigurationGivesTheDefaultTable) {
  AssignmentTable table;
  InitAssignmentTable(table);
  for (std::size_t p = 0; p < 3; ++p) {
    EXPECT_EQ(Build(table, p, {}), BuiltInTable(378)) << p;
    EXPECT_EQ(Build(table, p, {}, kGeometry128Keys), BuiltInTable(512)) << p;
  }
}

TEST(BuildKeyFunctionTable, EachTypeWritesItsEntryAndNothingElseChanges) {
  struct Case {
    KeyAssignment record;
    std::array<std::uint8_t, 3> entry;
  };
  const auto type = [](AssignmentType t, std::uint32_t value) { return KeyAssignment{t, 0, value}; };
  // Two outcomes for unusable values are kept apart. A SingleKey value without a key code still
  // writes a keyboard entry, with code 0, while an out-of-range media or function key index or an
  // unknown type leaves the default entry in place. A TextBlock writes the same zeros as
  // NoFunction.
  const Case cases[] = {
      {type(AssignmentType::SingleKey, 0x02A), {0x02, 0x01, 0x02}},  // left Shift: modifier bit
      {type(AssignmentType::SingleKey, 0x01E), {0x02, 0x02, 0x04}},
      {type(AssignmentType::SingleKey, 0x162), {0x01, 0x05, 0xFF}},
      {type(AssignmentType::SingleKey, 0x173), {0x01, 0x01, 0x04}},
      {type(AssignmentType::SingleKey, 0x120), {0x02, 0x02, 0xCD}},  // media key as a key code
      {type(AssignmentType::SingleKey, 0x15E), {0x02, 0x02, 0x00}},  // Power is not a key code
      {type(AssignmentType::SingleKey, 0x10000), {0x02, 0x02, 0x00}},
      {type(AssignmentType::Multimedia, 7), {0x03, 0xE2, 0x00}},
      {type(AssignmentType::Multimedia, 0), {0x03, 0x83, 0x01}},
      {type(AssignmentType::FunctionKey, 3), {0x05, 0x05, 0x03}},
      {type(AssignmentType::StopMacro, 0), {0x05, 0x02, 0x00}},
      {type(AssignmentType::TextBlock, 40), {0x00, 0x00, 0x00}},
      {type(AssignmentType::NoFunction, 0), {0x00, 0x00, 0x00}},
      {type(AssignmentType::PlayMacro, 9), {0x05, 0x01, 0x02}},   // third macro of the list
      {type(AssignmentType::PlayMacro, 42), {0x05, 0x01, 0x00}},  // no macro has the id
      {type(AssignmentType::LaunchProgram, 0), {0x02, 0x02, 0x29}},  // keeps the default
      {type(AssignmentType::Multimedia, 18), {0x02, 0x02, 0x29}},    // damaged: keeps the default
      {type(AssignmentType::FunctionKey, 0x100), {0x02, 0x02, 0x29}},
      {type(static_cast<AssignmentType>(9), 1), {0x02, 0x02, 0x29}},
  };
  // The ids are out of order on purpose: the entry carries the macro's zero-based place in the
  // list, not its id. Id 9 stands third, so its data byte is 2.
  const MacroList macros = MacrosWithIds({4, 1, 9, 2});
  for (const Case& c : cases) {
    AssignmentTable table;
    InitAssignmentTable(table);
    BlockOf(table, 1)[kEscSlot] = c.record;
    Bytes expected = BuiltInTable(378);
    // Position 8 times three bytes per entry is offset 24.
    std::copy(c.entry.begin(), c.entry.end(), expected.begin() + 24);
    EXPECT_EQ(Build(table, 1, macros), expected)
        << static_cast<int>(c.record.type) << " " << c.record.value;
    // Other profiles are not affected.
    EXPECT_EQ(Build(table, 0, macros), BuiltInTable(378));
  }
}

TEST(BuildKeyFunctionTable, PositionsNamingNoKeyAndKeysWithoutAPositionStayDefault) {
  AssignmentTable table;
  InitAssignmentTable(table);
  // None of these three records may reach the table. Position 0 is an example of an entry that
  // names no key; if such entries were looked up through slot 0, the first record would alter all
  // of them.
  ProfileBlock block = BlockOf(table, 0);
  block[0] = {AssignmentType::NoFunction};    // slot 0 is what 05 00 00 and 00 00 00 give
  block[0x64] = {AssignmentType::NoFunction};  // F13 has a record but no matrix position
  block[256] = {AssignmentType::StopMacro, 0x301};  // no G key in the built-in table
  EXPECT_EQ(Build(table, 0, {}), BuiltInTable(378));
}

TEST(BuildKeyFunctionTable, RefusesBadGeometryProfileAndShortOutput) {
  Configuration config;
  std::vector<std::uint8_t> out(512, 0xEE);
  const std::vector<std::uint8_t> untouched = out;
  EXPECT_FALSE(BuildKeyFunctionTable(config, 3, kBuiltInDefaultKeyTable, kGeometry126Keys, out));
  EXPECT_FALSE(BuildKeyFunctionTable(config, -1, kBuiltInDefaultKeyTable, kGeometry126Keys, out));
  // 200 keys need 600 bytes and do not fit in a table of 378.
  EXPECT_FALSE(BuildKeyFunctionTable(config, 0, kBuiltInDefaultKeyTable, {200, 378, 378}, out));
  // The keys fit this time, but 600 bytes exceeds the largest table size of 512.
  EXPECT_FALSE(BuildKeyFunctionTable(config, 0, kBuiltInDefaultKeyTable, {126, 600, 600}, out));
  EXPECT_FALSE(BuildKeyFunctionTable(config, 0, kBuiltInDefaultKeyTable, kGeometry128Keys,
                                     std::span(out).first(511)));
  // A refused build must leave the output as it was, so the checks have to come before the first
  // write.
  EXPECT_EQ(out, untouched);
  // A default table shorter than the table size is padded with zeros.
  const Bytes shortDefault = BuiltInTable(30);
  ASSERT_TRUE(BuildKeyFunctionTable(config, 0, shortDefault, kGeometry126Keys, out));
  Bytes expected = BuiltInTable(30);
  expected.resize(378, 0);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 378), expected);
  // The buffer is larger than the table, and the builder must stop after tableSize bytes, here
  // 378.
  EXPECT_EQ(out[378], 0xEE);
}

// Decodes the built-in default table with one position replaced.
AssignmentTable DecodeWith(std::size_t position, std::array<std::uint8_t, 3> entry) {
  Bytes keyboard = BuiltInTable(378);
  std::copy(entry.begin(), entry.end(), keyboard.begin() + position * 3);
  AssignmentTable table;
  InitAssignmentTable(table);
  BlockOf(table, 1)[5] = {AssignmentType::NoFunction, 1, 1};  // overwritten by the decode
  EXPECT_TRUE(DecodeKeyFunctionTable(BlockOf(table, 1), keyboard, kBuiltInDefaultKeyTable, kGeometry126Keys));
  return table;
}

TEST(DecodeKeyFunctionTable, EachChangedEntryBecomesOneRecord) {
  struct Case {
    std::array<std::uint8_t, 3> entry;
    KeyAssignment record;
  };
  const auto type = [](AssignmentType t, std::uint32_t value) { return KeyAssignment{t, 0, value}; };
  // The data byte of a macro entry counts from 0 and the record from 1, so 4 becomes 5. Stop
  // entries decode alike whatever their data byte. Modifier data 0x22 has two bits set, 0x02 and
  // 0x20, and the lower one decides, which gives left Shift. An entry that matches no known
  // function becomes NoFunction and not DefaultFunction, because the key does differ from its
  // default.
  const Case cases[] = {
      {{0x05, 0x01, 0x04}, type(AssignmentType::PlayMacro, 5)},
      {{0x05, 0x02, 0x07}, type(AssignmentType::StopMacro, 0)},
      {{0x05, 0x05, 0x0A}, type(AssignmentType::FunctionKey, 10)},
      {{0x05, 0x00, 0x00}, type(AssignmentType::NoFunction, 0)},
      {{0x03, 0xE9, 0x00}, type(AssignmentType::Multimedia, 6)},
      {{0x03, 0x99, 0x01}, type(AssignmentType::NoFunction, 0)},
      {{0x01, 0x01, 0x02}, type(AssignmentType::SingleKey, 0x172)},
      {{0x01, 0x05, 0x01}, type(AssignmentType::SingleKey, 0x161)},
      {{0x01, 0x01, 0x03}, type(AssignmentType::NoFunction, 0)},  // no such pointer function
      {{0x02, 0x02, 0x04}, type(AssignmentType::SingleKey, 0x01E)},
      {{0x02, 0x02, 0xE5}, type(AssignmentType::SingleKey, 0x036)},
      {{0x02, 0x02, 0x00}, type(AssignmentType::NoFunction, 0)},
      {{0x02, 0x01, 0x22}, type(AssignmentType::SingleKey, 0x02A)},
      {{0x02, 0x03, 0x01}, type(AssignmentType::NoFunction, 0)},
      {{0x04, 0x81, 0x00}, type(AssignmentType::NoFunction, 0)},
      {{0x00, 0x00, 0x00}, type(AssignmentType::NoFunction, 0)},
      {{0x06, 0xA2, 0x01}, type(AssignmentType::NoFunction, 0)},
  };
  for (const Case& c : cases) {
    const AssignmentTable table = DecodeWith(8, c.entry);  // position 8 is Esc, slot 1
    AssignmentTable expected;
    InitAssignmentTable(expected);
    // InitAssignmentTable puts the G codes in block 0 only. Decoding rebuilds its target block
    // with G codes of its own, so the expected block 1 needs them too.
    InitProfileBlock(BlockOf(expected, 1));
    BlockOf(expected, 1)[kEscSlot] = c.record;
    EXPECT_EQ(table, expected) << std::hex << int(c.entry[0]) << " " << int(c.entry[1]) << " "
                               << int(c.entry[2]);
  }
}

// The slot comes from the default entry, not from the changed one. Without a key there, the new
// bytes have no record to go to and are dropped, even when they would name a key themselves.
TEST(DecodeKeyFunctionTable, PositionsWithoutAKeyCannotBeDecoded) {
  AssignmentTable expected;
  InitAssignmentTable(expected);
  InitProfileBlock(BlockOf(expected, 1));
  EXPECT_EQ(DecodeWith(0, {0x05, 0x01, 0x00}), expected);   // default 05 00 00
  EXPECT_EQ(DecodeWith(6, {0x02, 0x02, 0x04}), expected);   // default 00 00 00
  EXPECT_EQ(DecodeWith(53, {0x05, 0x01, 0x00}), expected);  // default 05 02 02
}

TEST(DecodeKeyFunctionTable, ShortOrOddInputReadsOnlyWhatWasGiven) {
  AssignmentTable expected;
  InitAssignmentTable(expected);
  // A changed Esc inside the bytes given is decoded; the missing positions stay default.
  Bytes keyboard = BuiltInTable(29);
  // Only kind and sub are changed. The data byte keeps 0x29 from the default, which a stop entry
  // ignores.
  keyboard[24] = 0x05;
  keyboard[25] = 0x02;
  AssignmentTable table;
  InitAssignmentTable(table);
  ASSERT_TRUE(DecodeKeyFunctionTable(BlockOf(table, 0), keyboard, kBuiltInDefaultKeyTable, kGeometry126Keys));
  BlockOf(expected, 0)[kEscSlot].type = AssignmentType::StopMacro;
  EXPECT_EQ(table, expected);
  // An impossible geometry leaves a new block and reports it.
  EXPECT_FALSE(DecodeKeyFunctionTable(BlockOf(table, 0), keyboard, kBuiltInDefaultKeyTable, {171, 512, 512}));
  BlockOf(expected, 0)[kEscSlot].type = AssignmentType::DefaultFunction;
  EXPECT_EQ(table, expected);
  // Empty input is not an error: with no position to compare, the result is simply a new block.
  EXPECT_TRUE(DecodeKeyFunctionTable(BlockOf(table, 0), {}, {}, kGeometry128Keys));
  EXPECT_EQ(table, expected);
}

// A keyboard with 128 keys whose default table also names G keys of both sets.
Bytes DefaultWithGKeys() {
  Bytes table = BuiltInTable(512);
  const std::uint8_t gEntries[] = {0x06, 0xA2, 0x01, 0x06, 0xA2, 0x12};
  // The two entries go to positions 126 and 127, bytes 378 to 383, which exist only in the 128-key
  // geometry. They name the first and the 18th G key.
  std::copy(std::begin(gEntries), std::end(gEntries), table.begin() + 126 * 3);
  return table;
}

TEST(KeyFunctionTable, GKeysOfTheDefaultTableAreBuiltAndDecodedThroughTheirSlots) {
  AssignmentTable table;
  InitAssignmentTable(table);
  // Only type and value are set, so the tag keeps the G code from InitAssignmentTable, which the
  // decoded record is compared with below.
  BlockOf(table, 0)[256].type = AssignmentType::PlayMacro;  // G1
  BlockOf(table, 0)[256].value = 2;
  BlockOf(table, 0)[273].type = AssignmentType::StopMacro;  // last of the second set
  const Bytes defaults = DefaultWithGKeys();
  // The ids match the list positions. Id 2 is built as index 1 and read back as position 2, so the
  // value survives the round trip; with other ids it would come back as the position.
  const Bytes built = Build(table, 0, MacrosWithIds({1, 2}), kGeometry128Keys, defaults);
  EXPECT_EQ(Bytes(built.begin() + 378, built.begin() + 384),
            (Bytes{0x05, 0x01, 0x01, 0x05, 0x02, 0x00}));
  AssignmentTable decoded;
  InitAssignmentTable(decoded);
  ASSERT_TRUE(DecodeKeyFunctionTable(BlockOf(decoded, 0), built, defaults, kGeometry128Keys));
  EXPECT_EQ(BlockOf(decoded, 0)[256], (KeyAssignment{AssignmentType::PlayMacro, 0x301, 2}));
  EXPECT_EQ(BlockOf(decoded, 0)[273], (KeyAssignment{AssignmentType::StopMacro, 0x1309, 0}));
}

}  // namespace
}  // namespace keysmith::model

namespace keysmith::model {
namespace {

// A key has a position only when one of the first keyCount entries of the keyboard's own table
// names it: G1 in the built-in table has none, and an entry past keyCount does not count.
TEST(KeyTablePositions, OnlyEntriesWithinTheKeyCountGiveAKeyAPosition) {
  Bytes withG1 = BuiltInTable(512);
  // Position 6 is all zeros in the built-in table, so G1 takes the place of an entry that names no
  // key.
  withG1[6 * 3] = 0x06;
  withG1[6 * 3 + 1] = 0xA2;
  withG1[6 * 3 + 2] = 0x01;
  Bytes g1PastTheKeys = BuiltInTable(512);
  // Position 127 lies within 128 keys but past 126, so the same bytes give opposite answers under
  // the two geometries.
  g1PastTheKeys[127 * 3] = 0x06;
  g1PastTheKeys[127 * 3 + 1] = 0xA2;
  g1PastTheKeys[127 * 3 + 2] = 0x01;
  const KeySlot g1 = kGKeyFirstSlot;
  struct Case {
    const char* name;
    Bytes table;
    KeyTableGeometry geometry;
    KeySlot slot;
    bool expected;
  };
  // Slot 0 has no position although several default entries name no key. The invalid geometry is
  // paired with a table that does contain G1, so its false can come only from the geometry check.
  const Case cases[] = {
      {"Esc in the built-in table", BuiltInTable(378), kGeometry126Keys, kEscSlot, true},
      {"G1 in the built-in table", BuiltInTable(378), kGeometry126Keys, g1, false},
      {"G1 given a position", withG1, kGeometry126Keys, g1, true},
      {"G2 when only G1 has one", withG1, kGeometry126Keys, g1 + 1, false},
      {"G1 past the 126 keys", g1PastTheKeys, kGeometry126Keys, g1, false},
      {"G1 within the 128 keys", g1PastTheKeys, kGeometry128Keys, g1, true},
      {"slot 0", BuiltInTable(378), kGeometry126Keys, 0, false},
      {"an invalid geometry", withG1, {200, 378, 378}, g1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HasTablePosition(c.table, c.geometry, c.slot), c.expected) << c.name;
}

}  // namespace
}  // namespace keysmith::model
