/*
 * Runs the reader on its own thread against an emulated keyboard and watches the events that reach
 * a fake main window. Since the results arrive from another thread, the tests poll or wait with a
 * deadline. SetUp returns once the reader is reading, so a notification sent by a test finds it
 * listening.
 */
#include "app/link/notification_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/base/app_state.h"
#include "emu/emulated_keyboard.h"
#include "support/fake_main_window.h"
#include "support/keyboard_test_helpers.h"

namespace keysmith::app {
namespace {

using namespace std::chrono_literals;

class NotificationReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state.mainWindow = &window;
    kb.Register();
    reader.Start();
    ASSERT_TRUE(WaitReading());
  }
  void TearDown() override { reader.Stop(); }
  bool WaitReading() {
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (!reader.reading()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  AppState state;
  test::FakeMainWindow window;
  emu::EmulatedKeyboard kb;
  // Declared last because it refers to state: it is destroyed first, while state still exists.
  NotificationReader reader{state, 20ms};
};

TEST_F(NotificationReaderTest, NotificationsBecomeTimersAndIconChanges) {
  // Sent ahead of 0x0402, so that once its timer shows up, an event caused by one of these would
  // be in the list as well.
  for (int usage : {0x1801, 0x1802, 0x1803, 0x1804, 0x0000}) kb.Notify(static_cast<uint16_t>(usage));
  kb.Notify(0x0402);
  ASSERT_TRUE(window.WaitFor("TIMER 1053", test::kEventGuard));
  EXPECT_EQ(window.Events(), std::vector<std::string>{"TIMER 1053"});  // the others did nothing
  kb.Notify(0x1811);
  ASSERT_TRUE(window.WaitFor("INDICATOR", test::kEventGuard));
  kb.Notify(0x1810);
  ASSERT_TRUE(window.WaitFor("RESTORE", test::kEventGuard));
}

TEST_F(NotificationReaderTest, ABurstOfSettingsChangesGivesOneRefresh) {
  for (int i = 0; i < 5; ++i) kb.Notify(0x0401);
  const auto end = std::chrono::steady_clock::now() + 2s;
  while (window.Events().size() < 5 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(window.Events().size(), 5u);
  // Every report restarts the same timer; the window sees it tick once.
  EXPECT_EQ(window.TakeTimers(), std::vector<int>{kTimerRereadLighting});
}

TEST_F(NotificationReaderTest, LosesTheInterfaceOnUnplugAndFindsItAgain) {
  kb.Unplug();
  const auto end = std::chrono::steady_clock::now() + 2s;
  // The loss must be seen before the replug; otherwise WaitReading could succeed at once on the
  // old connection.
  while (reader.reading() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(reader.reading());
  kb.Replug();
  ASSERT_TRUE(WaitReading());
  kb.Notify(0x0401);
  EXPECT_TRUE(window.WaitFor("TIMER 1051", test::kEventGuard));
}

TEST_F(NotificationReaderTest, StopEndsABlockedReadPromptly) {
  const auto before = std::chrono::steady_clock::now();
  // TearDown calls Stop again afterwards, so a second Stop has to be harmless.
  reader.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
  EXPECT_FALSE(reader.running());
}

}  // namespace
}  // namespace keysmith::app
