#include "emu/fault_plan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "emu/emulated_keyboard.h"
#include "support/keyboard_test_helpers.h"

namespace keysmith::emu {
namespace {

using namespace std::chrono_literals;

TEST(FaultPlan, ItemsAreReadIntoThePlan) {
  struct Case {
    const char* text;
    FaultPlan plan;
  };
  const Case cases[] = {
      {"", {}},
      {"latency=0", {}},
      {"latency=60000", {60000ms, 0, {}, {}}},
      {"unplug-at=1000000000", {0ms, 1'000'000'000, {}, {}}},
      {"drop-reply=3,drop-reply=7", {0ms, 0, {3, 7}, {}}},
      {"refuse=12:FF,refuse=2:0a", {0ms, 0, {}, {{12, 0xFF}, {2, 0x0A}}}},
      {"latency=400,unplug-at=9,drop-reply=4,refuse=5:FE", {400ms, 9, {4}, {{5, 0xFE}}}},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto plan = ParseFaultPlan(c.text, &error);
    ASSERT_TRUE(plan) << c.text << ": " << error;
    EXPECT_EQ(*plan, c.plan) << c.text;
  }
}

TEST(FaultPlan, AnythingElseIsRefusedWithAMessage) {
  const char* cases[] = {
      "latency",        "latency=",        "latency=60001",   "latency=-1",     "latency=1x",
      "latency=1,latency=2", "unplug-at=0", "unplug-at=1000000001", "unplug-at=99999999999",
      "drop-reply=",    "drop-reply=0",    "drop-reply=2,drop-reply=2", "refuse=3",
      "refuse=3:F",     "refuse=3:FFF",    "refuse=3:GG",     "refuse=:FF",     "refuse=0:FF",
      "refuse=3:FF,refuse=3:FE", "bogus=1", ",",  "latency=1,", " latency=1",   "LATENCY=1",
  };
  for (const char* text : cases) {
    std::string error;
    EXPECT_FALSE(ParseFaultPlan(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

// Frame numbers count from the moment the plan is taken; the faulted report gets no reply or the
// status asked for, and the report after it is answered normally.
TEST(FaultPlan, TheKeyboardMisbehavesAtTheNumberedReports) {
  EmulatedKeyboard kb;
  kb.SetRecording(true);
  const auto send = [&kb] {
    device::CommandFrame request(device::CommandCode::readDeviceState, 44, 0);
    request.Seal();
    auto ch = kb.backend()->open(kb.path(EmuInterface::command), true, true, false);
    platform::AbortEvent abort;
    return ch && ch->write(request.bytes(), 1000, abort).status == platform::IoStatus::ok;
  };
  ASSERT_TRUE(send());  // before the plan: frame 1 of the keyboard
  kb.UseFaultPlan(*ParseFaultPlan("drop-reply=1,refuse=2:7e,unplug-at=4", nullptr));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(send());
  EXPECT_FALSE(send());  // the fourth report of the plan: unplugged
  EXPECT_FALSE(kb.present());
  std::vector<int> statuses;
  for (const auto& r : kb.recorded())
    if (!r.out) statuses.push_back(r.bytes[7]);
  EXPECT_EQ(statuses, (std::vector<int>{0x00, 0x7E, 0x00}));  // frame 2 of the plan got no reply
}

}  // namespace
}  // namespace keysmith::emu
