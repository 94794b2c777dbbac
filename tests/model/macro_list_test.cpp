/*
 * Checks how an edited macro list is written back into a configuration's editing copy, and what
 * that does to the key assignments that name macros by id. The tests fill the editing copy, call a
 * lookup, CommitMacroList or RenumberMacros, and compare the assignments and macros left behind.
 * An assignment holds a macro's id rather than its position in the list, so deleting, replacing or
 * renumbering a macro has to be followed by a repair of the assignments.
 */
#include "model/macro_list.h"

#include <gtest/gtest.h>

namespace keysmith::model {
namespace {

// The name takes the last decimal digit of the id, so id 7 gives "m7" and id 13 would share "m3"
// with id 3. A test can thus recognise a record by its name after its id has changed.
MacroRecord Macro(std::uint16_t id, std::uint16_t newFlag = 0) {
  MacroRecord m;
  m.id = id;
  m.name = u"m" + std::u16string(1, static_cast<char16_t>(u'0' + id % 10));
  m.newFlag = newFlag;
  return m;
}

// Sets only the type, tag and value and leaves the record's other fields as they were. The default
// tag is not zero, so a test can see whether a repair keeps it.
void PlayMacro(Configuration& config, std::size_t index, std::uint32_t id, std::uint16_t tag = 7) {
  KeyAssignment& r = config.Editing().assignments[index];
  r.type = AssignmentType::PlayMacro;
  r.tag = tag;
  r.value = id;
}

TEST(MacroList, PositionsAndIdsOfTheEditingCopy) {
  Configuration config;
  config.Editing().macros = {Macro(4), Macro(2), Macro(9)};
  // Unknown ids and 0 give position 0, the same answer as for the first macro. 0x10009 has 9 in
  // its low 16 bits: cut to the width of a macro id it would wrongly give position 2.
  const std::pair<std::uint32_t, std::size_t> positions[] = {{4, 0}, {2, 1}, {9, 2}, {3, 0}, {0, 0}, {0x10009, 0}};
  for (auto [id, position] : positions) EXPECT_EQ(MacroPositionOfId(config, id), position) << id;
  const std::pair<long long, std::uint16_t> ids[] = {{0, 4}, {2, 9}, {3, 0}, {-1, 0}};
  for (auto [position, id] : ids) EXPECT_EQ(MacroIdAt(config, position), id) << position;
}

TEST(MacroList, DeletedMacroResetsItsKeysInEveryBlock) {
  Configuration config;
  config.Editing().macros = {Macro(1), Macro(2), Macro(3)};
  // One index in each of the four blocks of 512 records: 30, 768, 1181 and 1541. A repair that
  // stopped after the first block would miss three of them.
  const std::size_t withThree[] = {0x1E, 512 + 256, 2 * 512 + 0x9D, 3 * 512 + 5};
  for (std::size_t index : withThree) PlayMacro(config, index, 3);
  PlayMacro(config, 40, 2);
  // The value equals the deleted macro's id, but it is a macro id only in a PlayMacro record, so
  // this one must come through unchanged.
  KeyAssignment single{AssignmentType::SingleKey, 0, 3, 0, 0};
  config.Editing().assignments[41] = single;

  const MacroList edited{Macro(1), Macro(2)};
  const MacroCommit result = CommitMacroList(config, edited);
  EXPECT_TRUE(result.committed);
  EXPECT_TRUE(result.assignmentsChanged);
  for (std::size_t index : withThree) {
    // Only the type is reset; the tag 7 and the old id 3 stay in the record.
    EXPECT_EQ(config.Editing().assignments[index], (KeyAssignment{AssignmentType::DefaultFunction, 7, 3, 0, 0}))
        << index;
  }
  EXPECT_EQ(config.Editing().assignments[40].type, AssignmentType::PlayMacro);
  EXPECT_EQ(config.Editing().assignments[41], single);
  EXPECT_EQ(config.Editing().macros, edited);
}

TEST(MacroList, IdTakenOverByANewMacroResetsItsKeysAndFlagsAreCleared) {
  Configuration config;
  config.Editing().macros = {Macro(1), Macro(3)};
  PlayMacro(config, 0x10, 3);
  PlayMacro(config, 0x11, 1);
  // Macro 3 was deleted and a new macro took id 3 in the editor.
  const MacroList edited{Macro(1), Macro(3, 1), Macro(2, 1)};
  // Id 3 is in both the old and the edited list, so comparing ids would find nothing deleted. The
  // newFlag of 1 is what marks the id as reused and gets key 0x10 reset, while key 0x11 follows
  // the unflagged macro 1.
  const MacroCommit result = CommitMacroList(config, edited);
  EXPECT_TRUE(result.assignmentsChanged);
  EXPECT_EQ(config.Editing().assignments[0x10].type, AssignmentType::DefaultFunction);
  EXPECT_EQ(config.Editing().assignments[0x11].type, AssignmentType::PlayMacro);
  const MacroList expected{Macro(1), Macro(3), Macro(2)};
  EXPECT_EQ(config.Editing().macros, expected);
}

TEST(MacroList, RecordsWithoutMacroTakeTheFirstOne) {
  struct Case {
    MacroList list;
    std::uint32_t value;
    bool changed;
  };
  // A value of 0 names no macro and is replaced by the id of the first entry, here 5, not by the
  // smallest id. With an empty list there is no id to take, so the 0 stays and no change is
  // reported.
  const Case cases[] = {
      {{Macro(5), Macro(1)}, 5, true},
      {{}, 0, false},
  };
  for (const Case& c : cases) {
    Configuration config;
    PlayMacro(config, 0x20, 0);
    const MacroCommit result = CommitMacroList(config, c.list);
    EXPECT_EQ(result.assignmentsChanged, c.changed) << c.list.size();
    EXPECT_EQ(config.Editing().assignments[0x20].value, c.value);
    EXPECT_EQ(config.Editing().assignments[0x20].type, AssignmentType::PlayMacro);
  }
}

TEST(MacroList, CommitWithNothingToRepairChangesOnlyTheList) {
  Configuration config;
  config.Editing().macros = {Macro(1)};
  PlayMacro(config, 0x20, 1);
  const AssignmentTable before = config.Editing().assignments;
  // Macro 2 is flagged as new, but no key holds id 2, so no assignment is touched. The flag is
  // still cleared in the stored list.
  const MacroCommit result = CommitMacroList(config, MacroList{Macro(1), Macro(2, 1)});
  EXPECT_TRUE(result.committed);
  EXPECT_FALSE(result.assignmentsChanged);
  EXPECT_EQ(config.Editing().assignments, before);
  EXPECT_EQ(config.Editing().macros, (MacroList{Macro(1), Macro(2)}));
}

// After a delete the keyboard numbers the macros by position: every block's keys follow their
// macro to its new number, a key naming no macro falls back to its own function, and the
// records of other types keep their values.
TEST(MacroList, RenumberingMovesTheKeysOfEveryBlockWithTheirMacros) {
  Configuration config;
  config.Editing().macros = {Macro(1), Macro(3), Macro(7)};
  struct Case {
    std::size_t index;
    std::uint32_t id;
    KeyAssignment after;
  };
  // Ids 1, 3 and 7 become 1, 2 and 3. Each key has to be mapped once, from the old ids: a key
  // moved from 7 to 3 must not then be taken for old macro 3 and moved on to 2. Likewise id 2
  // names no macro before the renumbering, even though a macro has that number afterwards.
  const Case cases[] = {
      {0x1E, 1, {AssignmentType::PlayMacro, 7, 1, 0, 0}},
      {512 + 0x1F, 3, {AssignmentType::PlayMacro, 7, 2, 0, 0}},
      {2 * 512 + 0x20, 7, {AssignmentType::PlayMacro, 7, 3, 0, 0}},
      {3 * 512 + 4, 7, {AssignmentType::PlayMacro, 7, 3, 0, 0}},
      {0x21, 2, {AssignmentType::DefaultFunction, 7, 2, 0, 0}},  // names no macro
      {0x22, 0, {AssignmentType::PlayMacro, 7, 0, 0, 0}},        // the first macro, as before
  };
  for (const Case& c : cases) PlayMacro(config, c.index, c.id);
  const KeyAssignment single{AssignmentType::SingleKey, 0, 3, 0, 0};
  config.Editing().assignments[0x23] = single;

  EXPECT_TRUE(RenumberMacros(config));
  for (const Case& c : cases) EXPECT_EQ(config.Editing().assignments[c.index], c.after) << c.index;
  EXPECT_EQ(config.Editing().assignments[0x23], single);
  std::vector<std::uint16_t> ids;
  for (const MacroRecord& m : config.Editing().macros) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{1, 2, 3}));
  // The record at position 1 now has id 2 but keeps the name made from its old id 3.
  EXPECT_EQ(config.Editing().macros[1].name, u"m3");

  // A list already numbered 1, 2, 3 is left alone. That includes the reset key at 0x21, whose
  // leftover value 2 now matches a macro but must not bring it back to life.
  const ConfigurationCopy numbered = config.Editing();
  EXPECT_FALSE(RenumberMacros(config));
  EXPECT_EQ(config.Editing(), numbered);
}

}  // namespace
}  // namespace keysmith::model
