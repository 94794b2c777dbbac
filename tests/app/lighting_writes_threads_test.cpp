// The lighting panel's writes and reads on the desktop's device worker: the window keeps taking
// input while they wait, waiting steps of one field coalesce, busy jobs and reads keep their
// order, and the shutdown drops what still waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "app/link/active_profile.h"
#include "app/desktop_fixture.h"
#include "app/window/profile_panel.h"
#include "app/window_fixture.h"
#include "device/keyboard_link.h"
#include "model/lighting.h"
#include "platform/device_session_lock.h"

namespace keysmith::app {
namespace {

namespace ctl = model::ctl;
namespace field = model::field;

class LightingWritesTest : public DesktopTest {
 protected:
  // The writes of one field of the current profile that the keyboard received, oldest first.
  std::vector<int> WritesOf(std::size_t fieldOffset) {
    const std::string prefix =
        "6@" + std::to_string(model::ParameterOffset(Profile(), fieldOffset)) + ":";
    std::vector<int> values;
    for (const auto& r : kb.recorded()) {
      if (!r.out || r.where != emu::EmuInterface::command) continue;
      const std::string frame = test::DescribeFrame(r.bytes);
      if (frame.rfind(prefix, 0) == 0) values.push_back(std::stoi(frame.substr(prefix.size()), nullptr, 16));
    }
    return values;
  }
  // Index of the first frame the keyboard received with `command`, or -1.
  int FirstFrame(CommandCode command) {
    const auto frames = test::FramesReceived(kb);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (frames[i].command == int(command)) return static_cast<int>(i);
    }
    return -1;
  }
  int Profile() { return desktop->window().state().currentProfile; }
  std::uint8_t OnKeyboard(std::size_t fieldOffset) {
    std::uint8_t v = 0;
    kb.WithFirmware([&](emu::Firmware& f) { v = f.parameters()[model::ParameterOffset(Profile(), fieldOffset)]; });
    return v;
  }
  // While held, the worker's next transfer waits: a keyboard slow to take what it is sent.
  static std::unique_lock<platform::DeviceSessionLock> HoldKeyboard() {
    return std::unique_lock(platform::DeviceSessionLock::Instance());
  }
};

TEST_F(LightingWritesTest, SliderStepsWhileTheKeyboardIsSlowEndWithTheLastStep) {
  StartDesktop();
  {
    auto slow = HoldKeyboard();
    kb.DropNextReplies(1);  // and the first frame is lost: that exchange tries again
    for (int position : {0, 1, 2}) desktop->OnSliderMoved(ctl::kBrightnessSlider, position);
    desktop->OnSliderMoved(ctl::kSpeedSlider, 0);
    for (int position : {3, 5}) desktop->OnSliderMoved(ctl::kBrightnessSlider, position);
    // Nothing refused, nothing waited for: the window shows the last step at once.
    EXPECT_FALSE(desktop->busy());
    EXPECT_EQ(view.Picture(ctl::kBrightnessSlider), "5.bmp");
    EXPECT_EQ(desktop->window().state().lighting.brightness, 5);
  }
  ASSERT_TRUE(Settle());
  const std::vector<int> brightness = WritesOf(field::kBrightness);
  ASSERT_FALSE(brightness.empty());
  EXPECT_EQ(brightness.back(), 5);
  // At most the step the worker had taken before the others came, then the last one.
  EXPECT_LE(brightness.size(), 2u);
  EXPECT_EQ(WritesOf(field::kSpeed).size(), 1u);
  EXPECT_EQ(OnKeyboard(field::kBrightness), 5);
  EXPECT_EQ(OnKeyboard(field::kSpeed), model::SpeedFromSliderPosition(0));
}

TEST_F(LightingWritesTest, WritesQueuedBeforeAnApplyReachTheKeyboardBeforeIt) {
  StartDesktop();
  MakePendingChange();
  {
    auto slow = HoldKeyboard();
    desktop->OnCommand(model::kReportRateButtons[1]);
    desktop->OnCommand(cmd::kApply);
    EXPECT_TRUE(desktop->busy());
  }
  ASSERT_TRUE(Settle());
  EXPECT_EQ(WritesOf(field::kReportRate), std::vector<int>{1});
  const int write = FirstFrame(CommandCode::writeParameters);
  const int table = FirstFrame(CommandCode::writeKeyTable);
  ASSERT_GE(write, 0);
  ASSERT_GE(table, 0);
  EXPECT_LT(write, table);
  EXPECT_EQ(view.Enabled(cmd::kApply), false);
}

// The keyboard reports a change of its own (timer 1051) while a slider step waits: the re-read
// takes the keyboard's values but keeps the step made after it was asked for.
TEST_F(LightingWritesTest, AReadDoesNotUndoAChangeQueuedAfterIt) {
  StartDesktop();
  ASSERT_EQ(desktop->window().state().lighting.brightness, 4);  // a fresh keyboard's
  {
    auto slow = HoldKeyboard();
    kb.WithFirmware([&](emu::Firmware& f) {
      f.parameters()[model::ParameterOffset(Profile(), field::kSpeed)] = 1;
    });
    desktop->OnTimer(kTimerRereadLighting);
    desktop->OnSliderMoved(ctl::kBrightnessSlider, 1);
    EXPECT_EQ(desktop->window().state().lighting.brightness, 1);
  }
  ASSERT_TRUE(Settle());
  const auto& lighting = desktop->window().state().lighting;
  EXPECT_EQ(lighting.speed, 1);       // read from the keyboard
  EXPECT_EQ(lighting.brightness, 1);  // the newer change, not the value read
  EXPECT_EQ(view.Slider(ctl::kBrightnessSlider), 1);
  EXPECT_EQ(view.Picture(ctl::kBrightnessSlider), "1.bmp");
  EXPECT_EQ(OnKeyboard(field::kBrightness), 1);
}

// Two profile buttons clicked before the first one's read has ended: the later click takes over,
// the keyboard is switched once, to the profile clicked last.
TEST_F(LightingWritesTest, ALaterProfileClickTakesOverAnEarlierOneWhoseReadWaits) {
  StartDesktop();
  ASSERT_EQ(GetActiveProfile(state), 0);
  {
    auto slow = HoldKeyboard();
    desktop->OnCommand(model::kProfileButtons[1]);
    desktop->OnCommand(model::kProfileButtons[2]);
    EXPECT_FALSE(desktop->busy());
  }
  ASSERT_TRUE(Settle());
  const auto frames = test::FramesReceived(kb);
  EXPECT_EQ(std::count_if(frames.begin(), frames.end(),
                          [](const test::ReceivedFrame& f) {
                            return f.command == int(CommandCode::writeDeviceState);
                          }),
            1);
  EXPECT_EQ(GetActiveProfile(state), 2);
  EXPECT_EQ(Profile(), 2);
  EXPECT_EQ(view.Checked(model::kProfileButtons[2]), true);
  EXPECT_EQ(view.Checked(model::kProfileButtons[1]), false);
  EXPECT_FALSE(view.ListItems(ctl::kEffectList).empty());
}

// Closing while writes wait for a keyboard that answers nothing: the program ends after at most
// the exchange under way, and what waited is never sent.
TEST_F(LightingWritesTest, ShutdownDropsTheWritesStillWaitingForASilentKeyboard) {
  StartDesktop();
  kb.DropNextReplies(1 << 20);
  for (int position : {0, 1, 2, 3}) desktop->OnSliderMoved(ctl::kBrightnessSlider, position);
  desktop->OnColourPicked(ctl::kMainColourPicker, model::MakeColour(1, 2, 3));
  desktop->OnCommand(model::kReportRateButtons[2]);
  desktop->OnTimer(kTimerRereadLighting);
  ASSERT_TRUE(test::Eventually([&] { return Received(CommandCode::beginTransfer); }, 30s));
  EXPECT_FALSE(desktop->busy());
  const size_t before = FramesSoFar();
  desktop->OnCommand(cmd::kClose);
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(desktop->worker().idle());
  const size_t after = FramesSoFar();
  EXPECT_LE(after - before, static_cast<size_t>(device::kExchangeAttempts));
  kb.ClearFaults();
  ui.RunPending();
  desktop.reset();
  EXPECT_EQ(FramesSoFar(), after);
}

}  // namespace
}  // namespace keysmith::app
