/*
 * Pins down the recording view that other tests rely on: it keeps the latest state per control
 * beside a log of calls, and answers messages from a script before using defaults.
 */
#include "support/recording_view.h"

#include <gtest/gtest.h>

namespace keysmith::test {
namespace {

TEST(RecordingViewTest, KeepsTheLastStateOfEachControlAndLogsEveryCall) {
  RecordingView view;
  view.SetColourFrame(1022, model::MakeColour(0, 255, 0));
  view.SetColourFrame(1022, std::nullopt);
  const std::vector<std::string> items = {"a", "b"};
  view.SetListItems(1146, items);
  view.SetListItem(1146, 1, "c");
  // Index 5 lies outside the two items, so the call is dropped and the list does not grow.
  view.SetListItem(1146, 5, "ignored");
  // The outer optional tells whether a frame was set at all, the inner one whether it has a
  // colour. Control 1022 was switched off, 1023 never touched.
  ASSERT_TRUE(view.Frame(1022).has_value());
  EXPECT_FALSE(view.Frame(1022)->has_value());
  EXPECT_FALSE(view.Frame(1023).has_value());
  EXPECT_TRUE(view.Logged("frame 1022 00FF00"));
  EXPECT_TRUE(view.Logged("frame 1022 off"));
  EXPECT_EQ(view.ListItems(1146), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(view.ListSelection(1146), -1);
}

TEST(RecordingViewTest, AnswersMessagesFromTheScriptThenWithTheDefault) {
  RecordingView view;
  view.ScriptAnswer("Q", app::MessageAnswer::yes);
  EXPECT_EQ(view.ShowMessage("Q", "?", app::MessageButtons::yesNo), app::MessageAnswer::yes);
  // The scripted answer was used up by the first call.
  EXPECT_EQ(view.ShowMessage("Q", "?", app::MessageButtons::yesNo), app::MessageAnswer::no);
  EXPECT_EQ(view.ShowMessage("I", "!", app::MessageButtons::ok), app::MessageAnswer::ok);
  EXPECT_EQ(view.messagesShown(), (std::vector<std::string>{"Q", "Q", "I"}));
}

}  // namespace
}  // namespace keysmith::test
