#include "app/link/device_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "app/window_fixture.h"
#include "device/device_commands.h"
#include "model/lighting.h"
#include "support/emulated_link.h"
#include "support/keyboard_test_helpers.h"

namespace keysmith::app {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kBrightness = model::ParameterOffset(0, model::field::kBrightness);
constexpr std::uint16_t kSpeed = model::ParameterOffset(0, model::field::kSpeed);

DeviceWrite Parameter(std::uint16_t offset, std::uint8_t value) {
  const std::uint8_t bytes[] = {value};
  return ParameterWrite(offset, bytes);
}

class DeviceWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(link.connected()); }

  // The parameter and key-colour writes the keyboard received, as test::DescribeFrame shows them.
  std::vector<std::string> Writes() {
    std::vector<std::string> out;
    for (const auto& frame : link.Sent()) {
      const std::string text = test::DescribeFrame({frame.begin(), frame.end()});
      if (text.rfind("6@", 0) == 0 || text.rfind("17@", 0) == 0) out.push_back(text);
    }
    return out;
  }

  // Keeps the worker on a job of its own until the returned promise is fulfilled.
  std::promise<void> Occupy() {
    std::promise<void> release;
    worker.Queue([gate = release.get_future().share()] { gate.wait(); });
    return release;
  }

  bool Drained() {
    return test::Eventually([&] { return worker.idle(); }, 30s);
  }

  testing::EmulatedLink link;
  DeviceWorker worker;
};

// While the worker is occupied, steps of one field replace each other; other fields keep their
// place, and a job never lets a later write replace an earlier one: it sees the earlier one done.
TEST_F(DeviceWorkerTest, WaitingWritesOfTheSameBytesCoalesceButNeverAcrossAJob) {
  std::promise<void> release = Occupy();
  std::atomic<int> seenByJob{-1};
  ASSERT_TRUE(worker.Write({Parameter(kBrightness, 1)}));
  ASSERT_TRUE(worker.Write({Parameter(kSpeed, 3)}));
  ASSERT_TRUE(worker.Write({Parameter(kBrightness, 2)}));
  ASSERT_TRUE(worker.Run([&] {
    std::array<std::uint8_t, model::kParameterReadLength> buffer{};
    device::ReadParameters(static_cast<std::uint8_t>(buffer.size()), 0, buffer);
    seenByJob = buffer[model::field::kBrightness];
  }));
  EXPECT_TRUE(worker.busy());
  for (std::uint8_t level : {std::uint8_t{3}, std::uint8_t{4}, std::uint8_t{5}}) ASSERT_TRUE(worker.Write({Parameter(kBrightness, level)}));
  release.set_value();
  ASSERT_TRUE(Drained());
  EXPECT_FALSE(worker.busy());
  EXPECT_EQ(seenByJob.load(), 2);
  EXPECT_EQ(Writes(), (std::vector<std::string>{"6@2:03", "6@1:02", "6@1:05"}));
}

// Writes queued together go out in one bracketed transfer, in the order given.
TEST_F(DeviceWorkerTest, WritesQueuedTogetherShareOneTransfer) {
  std::promise<void> release = Occupy();
  const std::uint8_t rgb[] = {1, 2, 3};
  ASSERT_TRUE(worker.Write({Parameter(kSpeed, 1), KeyColourWrite(model::KeyColourOffset(0, 4), rgb)}));
  ASSERT_TRUE(worker.Write({Parameter(kBrightness, 2)}));
  release.set_value();
  ASSERT_TRUE(Drained());
  std::vector<int> commands;
  for (const auto& frame : link.Sent()) commands.push_back(frame[3]);
  EXPECT_EQ(commands, (std::vector<int>{1, 6, 17, 6, 2}));
}

TEST_F(DeviceWorkerTest, JoinDropsWhatWaitsAndRefusesLaterWork) {
  std::atomic<bool> ran{false};
  ASSERT_TRUE(worker.Queue([&] { worker.Pause(std::chrono::hours(1)); }));  // ends at Join
  ASSERT_TRUE(worker.Write({Parameter(kBrightness, 1)}));
  ASSERT_TRUE(worker.Run([&] { ran = true; }));
  worker.Join();
  EXPECT_FALSE(ran);
  EXPECT_FALSE(worker.busy());
  EXPECT_TRUE(worker.idle());
  EXPECT_FALSE(worker.Write({Parameter(kBrightness, 2)}));
  EXPECT_FALSE(worker.Run([&] { ran = true; }));
  EXPECT_FALSE(worker.Queue([&] { ran = true; }));
  EXPECT_TRUE(Writes().empty());
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace keysmith::app
