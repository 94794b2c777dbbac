/*
 * Checks the two steps that turn a keyboard report into an action: taking one usage from the
 * report's items, then mapping it to an action. No thread or device is needed.
 */
#include "app/link/notification_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace keysmith::app {
namespace {

TEST(NotificationUsages, MapToTheirActions) {
  struct Case {
    uint16_t usage;
    NotificationAction action;
  };
  // Four usages lead to an action. Neighbours such as 0x0403 and 0x1812 must not, so a range test
  // would fail here.
  const Case cases[] = {
      {0x0401, NotificationAction::rereadLighting}, {0x0402, NotificationAction::rereadProfile},
      {0x1811, NotificationAction::showIndicator},  {0x1810, NotificationAction::restoreIcon},
      {0x1801, NotificationAction::none},           {0x1804, NotificationAction::none},
      {0x0000, NotificationAction::none},           {0x0403, NotificationAction::none},
      {0x1812, NotificationAction::none},           {0x00E9, NotificationAction::none},
  };
  for (const auto& c : cases) EXPECT_EQ(ActionOfUsage(c.usage), c.action) << std::hex << c.usage;
}

TEST(NotificationUsages, AreTheFirstUsageOfTheFirstButtonItem) {
  device::HidDataItem button;
  button.isButtonData = true;
  button.usages = {0x0401, 0x0402};
  device::HidDataItem value;
  value.usage = 0x0402;
  EXPECT_EQ(NotificationUsage(std::vector{button, value}), 0x0401);
  // The search does not go on to later items, and 0 stands for no usage, which maps to no action.
  EXPECT_EQ(NotificationUsage(std::vector{value, button}), 0);  // no button entry first
  button.usages.clear();
  EXPECT_EQ(NotificationUsage(std::vector{button}), 0);
  EXPECT_EQ(NotificationUsage({}), 0);
}

}  // namespace
}  // namespace keysmith::app
