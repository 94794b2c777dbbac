#include "app/link/active_profile.h"

#include <gtest/gtest.h>

#include <thread>

#include "device/command_frame.h"
#include "support/emulated_link.h"

namespace keysmith::app {
namespace {

// Two threads switching profiles: each change is its read and its write back to back, so no
// write can carry a block that another change has altered in between.
TEST(ActiveProfileThreads, ReadAndWriteOfOneChangeAreNeverInterleaved) {
  testing::EmulatedLink link;
  ASSERT_TRUE(link.connected());
  AppState state;
  constexpr int kRounds = 100;
  auto switcher = [&](int profile) {
    for (int i = 0; i < kRounds; ++i) SetActiveProfile(state, profile);
  };
  std::thread a(switcher, 1);
  std::thread b(switcher, 2);
  a.join();
  b.join();

  const std::vector<device::FrameBytes> sent = link.Sent();
  ASSERT_EQ(sent.size(), 4u * kRounds);
  for (std::size_t i = 0; i < sent.size(); i += 2) {
    EXPECT_EQ(sent[i][3], static_cast<std::uint8_t>(device::CommandCode::readDeviceState)) << i;
    EXPECT_EQ(sent[i + 1][3], static_cast<std::uint8_t>(device::CommandCode::writeDeviceState)) << i;
  }
  const int last = sent.back()[8 + 10];
  EXPECT_EQ(state.activeProfile.load(), last);
}

}  // namespace
}  // namespace keysmith::app
