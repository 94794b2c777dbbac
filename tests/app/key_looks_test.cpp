/*
 * Checks how the main window's key buttons show the assignments of one profile, by checked state
 * and tooltip. Two assignments are stored in profile 1, then ShowKeyAssignments fills a new
 * recording view for profile 1, for the empty profile 0 and for -1, where no profile is shown.
 */
#include "app/window/key_looks.h"

#include <gtest/gtest.h>

#include "model/configuration.h"
#include "model/key_button_table.h"
#include "model/key_id.h"
#include "storage/profile_file.h"
#include "support/recording_view.h"

namespace keysmith::app {
namespace {

constexpr ControlId kButtonA = 1058;
constexpr ControlId kButtonB = 1075;
constexpr ControlId kButtonG3 = 1002;

TEST(KeyLooks, EachKeyButtonShowsItsAssignmentOfTheShownProfile) {
  model::Configuration config;
  storage::MakeEmptyEditingCopy(config);
  // Key A disabled in profile 1, G3 a function key in profile 1; nothing in profile 0.
  ASSERT_TRUE(model::StoreAssignment(config, 1, model::SlotOfKey(0x01E),
                                     model::AssignmentType::NoFunction, 0, 0));
  // Offset 2 from the first G key slot is G3, the key behind kButtonG3.
  ASSERT_TRUE(model::StoreAssignment(config, 1, model::kGKeyFirstSlot + 2,
                                     model::AssignmentType::FunctionKey, 0, 4));
  model::MapTextLookup texts{{"KEY_PROMPT_SET", " -> "}, {"IDS_KEYBOARD_A", "A"},
                             {"IDS_KEYBOARD_B", "B"}};
  struct Case {
    int profile;
    bool aAssigned;
    bool g3Assigned;
  };
  // With profile -1 the buttons must look unassigned, but they still have to be set.
  for (const Case c : {Case{1, true, true}, Case{0, false, false}, Case{-1, false, false}}) {
    test::RecordingView view;
    ShowKeyAssignments(view, texts, config, c.profile);
    EXPECT_EQ(view.Checked(kButtonA), c.aAssigned) << c.profile;
    EXPECT_EQ(view.Checked(kButtonG3), c.g3Assigned) << c.profile;
    // Compared with false rather than negated: a button that was never set holds no value and
    // would fail here.
    EXPECT_EQ(view.Checked(kButtonB), false) << c.profile;
    EXPECT_EQ(view.Tooltip(kButtonB), "B") << c.profile;
    // rfind with position 0 is a prefix test, so the wording after the arrow is left open.
    EXPECT_EQ(view.Tooltip(kButtonA).rfind(c.aAssigned ? "A -> " : "A", 0), 0u) << c.profile;
    if (!c.aAssigned) {
      EXPECT_EQ(view.Tooltip(kButtonA), "A");
    }
    EXPECT_EQ(view.Tooltip(kButtonG3).rfind("G3", 0), 0u) << c.profile;
    // Every key button and G key gets its look.
    for (const auto& row : model::kKeyButtonTable) EXPECT_TRUE(view.Checked(row.controlId).has_value());
    for (int id : model::kGKeyControlIds) EXPECT_TRUE(view.Checked(id).has_value());
  }
}

}  // namespace
}  // namespace keysmith::app
