/*
 * Exercises the main window without a visible desktop: lighting changes and key painting are
 * requested by value or name, and each call reports a result code. Load has to come first, as it
 * picks up the keyboard's active profile and the offered effects that later requests are checked
 * against. The tests then empty the frame record, so that only the frames of the requests
 * themselves are compared.
 */
#include "app/window/main_window_headless.h"

#include <gtest/gtest.h>

#include "app/window_fixture.h"

namespace keysmith::test {
namespace {

class HeadlessWindowTest : public WindowTest {
 protected:
  // Must stay above the headless window, which is built from it and destroyed before it.
  app::AppState appState;
  app::HeadlessMainWindow headless{texts, files, appState};
};

// Refused and unchanged requests leave no frames, so five calls give only two transfers:
// brightness at 42 + 1 and report rate at 42 + 15.
TEST_F(HeadlessWindowTest, ChangesGoThroughTheWindowsHandlersOnTheActiveProfile) {
  Offer({1, 20});
  SetParameters(1, 0, {1, 3, 2});
  SetKeyboardProfile(1);
  ASSERT_EQ(headless.Load(), app::HeadlessResult::ok);
  EXPECT_EQ(headless.state().currentProfile, 1);
  Sent();
  EXPECT_EQ(headless.SetBrightness(5), app::HeadlessResult::ok);
  EXPECT_EQ(headless.SetSpeed(2), app::HeadlessResult::ok);  // unchanged: nothing sent
  EXPECT_EQ(headless.SetBrightness(6), app::HeadlessResult::outOfRange);
  EXPECT_EQ(headless.SelectEffect(7), app::HeadlessResult::notOffered);
  EXPECT_EQ(headless.SetReportRate(2), app::HeadlessResult::ok);
  EXPECT_EQ(Sent(), (Frames{"1", "6@43:05", "2", "1", "6@57:02", "2"}));
}

TEST_F(HeadlessWindowTest, PaintingSelectsTheUserColourEffectFirst) {
  Offer({1, 20});
  SetParameters(0, 0, {1});
  // Painting uses this stored colour, which is why the frame below carries 010203.
  files.WriteSlotColours(0, 0, storage::SlotColours{0, 0, model::MakeColour(1, 2, 3)});
  SetKeyboardProfile(0);
  ASSERT_EQ(headless.Load(), app::HeadlessResult::ok);
  Sent();
  EXPECT_EQ(headless.PaintKey("esc"), app::HeadlessResult::ok);
  // The effect change to 20 (hex 14) is a complete transfer before the one with the key's colour.
  EXPECT_EQ(Sent(), (Frames{"1", "6@0:14", "2", "1", "17@0:010203", "2"}));
  EXPECT_EQ(headless.PaintKey("G1"), app::HeadlessResult::unknownKey);
  EXPECT_EQ(headless.SelectSlot(10), app::HeadlessResult::outOfRange);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(HeadlessWindowTest, WithoutTheUserColourEffectNothingIsPainted) {
  Offer({1});
  SetKeyboardProfile(0);
  ASSERT_EQ(headless.Load(), app::HeadlessResult::ok);
  Sent();
  EXPECT_EQ(headless.PaintKey("A"), app::HeadlessResult::notOffered);
  EXPECT_EQ(headless.SetBaseColour(model::kWhite), app::HeadlessResult::notOffered);
  EXPECT_TRUE(Sent().empty());
}

// G3 is a valid key target elsewhere but has no button here. Colours need exactly three decimal
// parts up to 255, or "#" with six hex digits: FF8000 gives 255, 128, 0.
TEST(HeadlessParsingTest, KeyNamesAndColours) {
  EXPECT_EQ(app::KeyButtonOfName("a"), 1058);
  EXPECT_EQ(app::KeyButtonOfName("Fn"), app::kFnButton);
  EXPECT_EQ(app::KeyButtonOfName("0x01E"), 1058);
  EXPECT_EQ(app::KeyButtonOfName("G3"), std::nullopt);
  EXPECT_EQ(app::KeyButtonOfName("nonsense"), std::nullopt);
  struct Case {
    std::string_view text;
    std::optional<model::Colour> colour;
  };
  const Case cases[] = {{"0,255,0", model::MakeColour(0, 255, 0)},
                        {"#FF8000", model::MakeColour(255, 128, 0)},
                        {"256,0,0", std::nullopt},
                        {"1,2", std::nullopt},
                        {"1,2,3,", std::nullopt},
                        {"-1,2,3", std::nullopt},
                        {"#FF80", std::nullopt},
                        {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(app::ParseColour(c.text), c.colour) << c.text;
}

}  // namespace
}  // namespace keysmith::test
