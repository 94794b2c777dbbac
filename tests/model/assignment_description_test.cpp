/*
 * Checks the text that describes a key and what is assigned to it. The first test passes a key, a
 * record and a macro list directly and compares the text and the assigned flag; the second stores
 * an assignment in a Configuration and lets DescribeAssignment find the record and macro itself.
 * Both use one small table of texts, so the expected strings are put together from its entries.
 * Several entries are left out on purpose, to show what a missing text turns into.
 */
#include "model/assignment_description.h"

#include <gtest/gtest.h>

namespace keysmith::model {
namespace {

const MapTextLookup& Texts() {
  static const MapTextLookup texts{
      {"IDS_KEYBOARD_A", "A"},        {"IDS_KEYBOARD_LSHIFT", "Left Shift"},
      {"MEDIA_MUTE_8", "Mute"},       {"UNKNOWN_KEY", "Key %d"},
      {"KEY_PROMPT_SET", " - set: "}, {"KEY_PROMPT_SINGLE", "key ("},
      {"KEY_PROMPT_MACRO", "macro ("}, {"KEY_PROMPT_MEDIA", "media ("},
      {"KEY_PROMPT_FUNCTION", "function ("}, {"FUNC_KEY_DESC4", "Lock Windows key"},
  };
  return texts;
}

TEST(DescribeAssignment, NameAloneWhenUnassignedElseWhatTheKeyDoes) {
  MacroRecord macro;
  macro.id = 3;
  // The name is UTF-16, while the description is UTF-8: U+00E8 must come out as the two bytes C3
  // A8.
  macro.name = u"Cr\u00E8me";
  const MacroList macros{macro};
  struct Case {
    ButtonKey key;
    KeyAssignment record;
    std::string text;
    bool assigned;
  };
  const auto type = [](AssignmentType t, std::uint32_t value) { return KeyAssignment{t, 0, value}; };
  // Text numbers start one above the stored value: media 7 uses MEDIA_MUTE_8 and function 3 uses
  // FUNC_KEY_DESC4. A key without a text shows its code in decimal, so 0x70000 gives "Key 458752".
  // An unknown macro or media value leaves the brackets empty, but an unknown function gives
  // #Error.
  const Case cases[] = {
      {ButtonKey::Key(0x1E), type(AssignmentType::DefaultFunction, 5), "A", false},
      {ButtonKey::G(1), KeyAssignment{AssignmentType::DefaultFunction, 0x301}, "G1", false},
      {ButtonKey::Key(0x1E), type(AssignmentType::SingleKey, 0x02A), "A - set: key (Left Shift)", true},
      {ButtonKey::Key(0x1E), type(AssignmentType::SingleKey, 0x70000), "A - set: key (Key 458752)", true},
      {ButtonKey::G(9), type(AssignmentType::PlayMacro, 3), "G9 - set: macro (Cr\xC3\xA8me)", true},
      {ButtonKey::G(2), type(AssignmentType::PlayMacro, 4), "G2 - set: macro ()", true},
      {ButtonKey::Key(0x1E), type(AssignmentType::Multimedia, 7), "A - set: media (Mute)", true},
      {ButtonKey::Key(0x1E), type(AssignmentType::Multimedia, 99), "A - set: media ()", true},
      {ButtonKey::Key(0x1E), type(AssignmentType::FunctionKey, 3), "A - set: function (Lock Windows key)", true},
      {ButtonKey::Key(0x1E), type(AssignmentType::FunctionKey, 11), "A - set: function (#Error)", true},
      {ButtonKey::Key(0x1E), type(AssignmentType::StopMacro, 0), "A - set: ", true},
      {ButtonKey::Key(0x1E), type(AssignmentType::LaunchProgram, 0), "A - set: ", true},
      {ButtonKey::Key(0x064), type(AssignmentType::NoFunction, 0), "Key 100 - set: ", true},
  };
  for (const Case& c : cases) {
    const AssignmentDescription d = DescribeAssignment(Texts(), c.key, c.record, macros);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.assigned, c.assigned) << c.text;
  }
}

TEST(DescribeAssignment, ReadsTheRecordAndMacrosOfTheEditingCopy) {
  Configuration config;
  MacroRecord macro;
  macro.id = 1;
  macro.name = u"abc";
  config.Editing().macros.push_back(macro);
  // Index 264 is read back below as G9 of profile 2. Profile 1 was not touched, so there the same
  // key gives its name alone.
  ASSERT_TRUE(StoreAssignment(config, 2, 264, AssignmentType::PlayMacro, 1, 1));
  const auto g9 = DescribeAssignment(Texts(), config, 2, ButtonKey::G(9));
  ASSERT_TRUE(g9.has_value());
  EXPECT_EQ(g9->text, "G9 - set: macro (abc)");
  EXPECT_EQ(DescribeAssignment(Texts(), config, 1, ButtonKey::G(9))->text, "G9");
  // A profile or key outside the configuration gives no description at all, unlike an unassigned
  // key, which still gives its name.
  EXPECT_EQ(DescribeAssignment(Texts(), config, 4, ButtonKey::G(1)), std::nullopt);
  EXPECT_EQ(DescribeAssignment(Texts(), config, 0, ButtonKey::G(10)), std::nullopt);
  EXPECT_EQ(DescribeAssignment(Texts(), config, 0, ButtonKey::Key(0x400)), std::nullopt);
}

}  // namespace
}  // namespace keysmith::model
