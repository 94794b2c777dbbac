/*
 * Pins down the text forms of keys and key functions by parsing strings, turning the results back
 * into names and parsing those again. Key targets resolve to table slots, function texts to a type
 * with its value, and refused text to an empty optional. The round trips matter most: a name that
 * is printed must read back as the same slot, key or function, even where two key codes share one
 * name. Suggestions for unknown names are checked through their order, their number and the final
 * message.
 */
#include "app/base/key_spec.h"

#include <gtest/gtest.h>

#include "model/key_button_table.h"

namespace keysmith::app {
namespace {

using model::AssignmentType;

TEST(KeySpec, KeyTargetsByNameGKeyOrKeyId) {
  struct Case {
    const char* text;
    // An empty optional means the text must be refused, which differs from resolving to slot 0.
    std::optional<model::KeySlot> slot;
  };
  const Case cases[] = {
      {"A", model::SlotOfKey(0x01E)},
      {"a", model::SlotOfKey(0x01E)},
      {"ESC", model::SlotOfKey(0x001)},
      {"F1", model::SlotOfKey(0x03B)},
      {"S_1", model::SlotOfKey(0x04F)},
      {"RSHIFT", model::SlotOfKey(0x036)},  // the record in use, not its twin 0x136
      {"RCTRL", model::SlotOfKey(0x11D)},   // an E0 key lands in its own slot
      {"0x01E", model::SlotOfKey(0x01E)},
      {"0x11d", model::SlotOfKey(0x11D)},
      {"G1", model::kGKeyFirstSlot},
      {"g9", static_cast<model::KeySlot>(model::kGKeyFirstSlot + 8)},
      {"G0", std::nullopt},
      {"G10", std::nullopt},
      {"0x000", std::nullopt},
      {"0x200", std::nullopt},
      {"0X180", std::nullopt},  // an E0 code that folds onto the empty slot 0
      {"0x", std::nullopt},
      {"0x1G", std::nullopt},
      {"IDS_KEYBOARD_A", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseKeyTarget(c.text), c.slot) << c.text;
}

// Only the spelling that the naming side prints can pass here, so the list is in capitals: "a"
// also parses, but comes back as "A".
TEST(KeySpec, TargetNamesReadBackToTheSameSlot) {
  for (const char* text : {"A", "ESC", "F12", "LSHIFT", "S_1", "RCTRL", "G1", "G9"}) {
    auto slot = ParseKeyTarget(text);
    // Stops before the slot is dereferenced when the name was not recognised.
    ASSERT_TRUE(slot) << text;
    EXPECT_EQ(KeyTargetName(*slot), text);
  }
  // A key without a name is written as its KeyId.
  EXPECT_EQ(KeyNameOf(0x07F), "0x07F");
  EXPECT_EQ(ParseKeyName(KeyNameOf(0x07F)), model::KeyId{0x07F});
}

TEST(KeySpec, EveryListedNameReadsBackAsItsKey) {
  const auto& names = KeyTargetNames();
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(names.empty());
  for (const auto& entry : names) {
    EXPECT_EQ(ParseKeyTarget(entry.name), entry.slot) << entry.name;
    EXPECT_EQ(KeyTargetName(entry.slot), entry.name);
    // An entry can lack a key code and still be a valid target, so only the slot round trip
    // applies to it.
    if (entry.key) {
      EXPECT_EQ(ParseKeyName(entry.name), entry.key) << entry.name;
    }
  }
}

// Matching ignores case and tolerates small slips: "lshfit" has two letters swapped and still
// leads to LSHIFT, while "QWERTYUIOP" is too far from every name. Only the first suggestion is
// fixed; the others may vary.
TEST(KeySpec, UnknownNamesGetTheClosestOnes) {
  const struct {
    const char* text;
    bool withGKeys;
    const char* first;  // nullptr: nothing is close enough
  } cases[] = {
      {"CAPSLOCK", true, "CAPS"}, {"capslock", false, "CAPS"}, {"ESCC", true, "ESC"},
      {"lshfit", true, "LSHIFT"}, {"F13", false, "F1"},        {"PAGEUP", true, "PAGE_UP"},
      {"G10", true, "G1"},        {"QWERTYUIOP", true, nullptr}, {"", true, nullptr},
  };
  for (const auto& c : cases) {
    const auto close = ClosestKeyNames(c.text, c.withGKeys);
    if (!c.first) {
      EXPECT_TRUE(close.empty()) << c.text;
      continue;
    }
    ASSERT_FALSE(close.empty()) << c.text;
    EXPECT_EQ(close.front(), c.first) << c.text;
    EXPECT_LE(close.size(), 3u);
  }
  // With G keys excluded, the same "G10" that gave G1 above must not suggest any of G1 to G9.
  for (const auto name : ClosestKeyNames("G10", false)) {
    EXPECT_FALSE(name.size() == 2 && name[0] == 'G' && name[1] >= '1' && name[1] <= '9') << name;
  }
  EXPECT_EQ(UnknownKeyMessage("CAPSLOCK", true),
            "unknown key 'CAPSLOCK'; did you mean CAPS? (all names: keysmithctl keys --names)");
}

// The refused texts mark the limits: media stops at 17, fn at 10, and macro numbers run from 1 to
// 100. Trailing characters as in "macro:3x" and a missing prefix as in "B" are refused too.
TEST(KeySpec, FunctionsAndTheirNames) {
  struct Case {
    const char* text;
    std::optional<FunctionSpec> spec;
  };
  const Case cases[] = {
      {"default", FunctionSpec{AssignmentType::DefaultFunction, 0, 0}},
      {"stop-macro", FunctionSpec{AssignmentType::StopMacro, 0, 0}},
      {"key:B", FunctionSpec{AssignmentType::SingleKey, 0, 0x030}},
      {"key:lshift", FunctionSpec{AssignmentType::SingleKey, 0, 0x02A}},
      {"key:RCTRL", FunctionSpec{AssignmentType::SingleKey, 0, 0x11D}},  // not its alias 0x09D
      {"key:0x11D", FunctionSpec{AssignmentType::SingleKey, 0, 0x11D}},
      {"key:0x09D", FunctionSpec{AssignmentType::SingleKey, 0, 0x09D}},
      {"key:RSHIFT", FunctionSpec{AssignmentType::SingleKey, 0, 0x036}},  // 0x136 shares the name
      {"key:0x136", FunctionSpec{AssignmentType::SingleKey, 0, 0x136}},  // printed as 0x136
      {"mouse:left", FunctionSpec{AssignmentType::SingleKey, 0, 0x171}},
      {"mouse:wheel-down", FunctionSpec{AssignmentType::SingleKey, 0, 0x162}},
      {"media:0", FunctionSpec{AssignmentType::Multimedia, 0, 0}},
      {"media:17", FunctionSpec{AssignmentType::Multimedia, 0, 17}},
      {"fn:10", FunctionSpec{AssignmentType::FunctionKey, 0, 10}},
      {"macro:3", FunctionSpec{AssignmentType::PlayMacro, 1, 3}},
      {"macro:100", FunctionSpec{AssignmentType::PlayMacro, 1, 100}},
      {"media:18", std::nullopt},
      {"fn:11", std::nullopt},
      {"fn:-1", std::nullopt},
      {"macro:0", std::nullopt},
      {"macro:101", std::nullopt},
      {"macro:3x", std::nullopt},
      {"mouse:side", std::nullopt},
      {"key:G1", std::nullopt},
      {"key:", std::nullopt},
      {"B", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseFunctionSpec(c.text), c.spec) << c.text;
    if (!c.spec) continue;
    // Only type and value are copied, so the printed name alone must bring back the spec's middle
    // number, which is 1 for macros and 0 for the rest.
    model::KeyAssignment record;
    record.type = c.spec->type;
    record.value = c.spec->value;
    std::string name = FunctionSpecName(record);
    // Compares specs, not texts, because the printed name may differ from the input. Key 0x136
    // shows why this matters: printed as RSHIFT it would read back as 0x036.
    EXPECT_EQ(ParseFunctionSpec(name), c.spec) << c.text << " named " << name;
  }
}

}  // namespace
}  // namespace keysmith::app
