#include "app/link/apply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/base/app_state.h"
#include "app/link/connection_monitor.h"
#include "device/keyboard_link.h"
#include "emu/emulated_keyboard.h"
#include "model/configuration.h"
#include "model/macro_image.h"
#include "support/fake_main_window.h"
#include "support/keyboard_test_helpers.h"
#include "support/recording_view.h"

namespace keysmith::app {
namespace {

using namespace std::chrono_literals;
using model::AssignmentType;
using test::FramesReceived;
using test::MakeMacro;

// One connected emulated keyboard (first variant) and a program state connected to it.
class ApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kb.Register();
    ASSERT_TRUE(ConnectionMonitor(state).ConnectNow());
    kb.SetRecording(true);
  }
  void TearDown() override {
    device::KeyboardLink::Instance().CloseGate();
    std::lock_guard lock(device::KeyboardLink::Instance().deviceLock());
    device::KeyboardLink::Instance().device().Close();
  }
  ApplyResult Run(bool all) {
    std::lock_guard edit(state.configuration.EditLock());
    return ApplyConfiguration(state, all, [this](std::string_view key) { shown.emplace_back(key); });
  }
  void SetMacros(model::MacroList macros) {
    std::lock_guard edit(state.configuration.EditLock());
    state.configuration.Editing().macros = std::move(macros);
  }
  std::vector<uint8_t> MacroSpace(size_t bytes) {
    std::vector<uint8_t> out;
    kb.WithFirmware([&](emu::Firmware& f) {
      out.assign(f.macroSpace().begin(), f.macroSpace().begin() + static_cast<long>(bytes));
    });
    return out;
  }

  AppState state;
  emu::EmulatedKeyboard kb;
  std::vector<std::string> shown;
};

TEST_F(ApplyTest, CapacityBoundariesDecideNamesAndWhetherAnythingIsSent) {
  // Two named macros; minimal size 16 + 4 + (4*12+4) + (4*13+4) = 128, full 128 + 2*2*2.
  const model::MacroList macros = {MakeMacro(1, u"M1", 12), MakeMacro(2, u"M2", 13)};
  const auto sizes = model::MacroImageSizes(macros);
  ASSERT_EQ(sizes.minimal, 128u);
  ASSERT_EQ(sizes.full, 136u);
  struct Case {
    uint32_t capacity;
    ApplyStop stop;
    size_t imageSize;  // 0: nothing sent
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {127, ApplyStop::macrosTooLong, 0, {"EXTRA_MACRO_TOO_LONG"}},
      {128, ApplyStop::none, 128, {"EXTRA_PROFILE_SPACE_TIGHT"}},
      {135, ApplyStop::none, 128, {"EXTRA_PROFILE_SPACE_TIGHT"}},
      {136, ApplyStop::none, 136, {}},
  };
  SetMacros(macros);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capacity);
    shown.clear();
    kb.ClearRecorded();
    state.macroCapacity = c.capacity;
    const ApplyResult r = Run(false);
    EXPECT_EQ(r.stop, c.stop);
    EXPECT_EQ(shown, c.messages);
    if (c.imageSize == 0) {
      EXPECT_TRUE(FramesReceived(kb).empty());
      EXPECT_EQ(r.result, 0);
      continue;
    }
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.imageSize, c.imageSize);
    EXPECT_EQ(r.namesDropped, c.imageSize == sizes.minimal);
    auto expected = model::BuildMacroImage(macros, c.imageSize, c.imageSize == sizes.full);
    ASSERT_TRUE(expected);
    EXPECT_EQ(MacroSpace(c.imageSize), *expected);
  }
}

TEST_F(ApplyTest, NoMacrosGiveTheSixteenByteImageInOneFrameBetweenTheBrackets) {
  state.macroCapacity = 16;
  const ApplyResult r = Run(false);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.imageSize, 16u);
  std::vector<int> commands;
  for (const auto& f : FramesReceived(kb)) commands.push_back(f.command);
  // Begin, the state read for the active profile, one image frame, 7 table frames, End.
  const std::vector<int> expected = {1, 10, 8, 8, 8, 8, 8, 8, 8, 2};
  std::vector<int> withoutStateRead;
  for (int c : commands)
    if (c != 3) withoutStateRead.push_back(c);
  EXPECT_EQ(withoutStateRead, expected);
  EXPECT_EQ(r.frames, expected.size());
  EXPECT_TRUE(shown.empty());
}

// A capacity never read (0) is read before anything is sent; one that cannot be read cleanly
// stops the apply with nothing sent, never as "the macros do not fit".
TEST_F(ApplyTest, AnUnknownCapacityIsReadFirstAndNeverTakenForZero) {
  SetMacros({MakeMacro(1, u"m", 4)});
  struct Case {
    const char* name;
    std::function<void()> fault;
    ApplyStop stop;
    int result;
  };
  const std::vector<Case> cases = {
      {"readable", [] {}, ApplyStop::none, 1},
      {"no answer", [this] { kb.DropReplies(device::CommandCode::readDeviceState, true); },
       ApplyStop::capacityUnknown, 0},
      {"a late answer", [this] { kb.DropNextReplies(1); }, ApplyStop::capacityUnknown, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kb.ClearFaults();
    state.macroCapacity = 0;
    state.activeProfile = 0;
    c.fault();
    kb.ClearRecorded();
    const ApplyResult r = Run(false);
    EXPECT_EQ(r.stop, c.stop);
    EXPECT_EQ(r.result, c.result);
    EXPECT_TRUE(shown.empty());
    const auto commands = test::CommandsReceived(kb);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 10) > 0, c.result == 1);
    EXPECT_EQ(state.macroCapacity.load(), c.result == 1 ? 4096u : 0u);
  }
}

// The apply counts only when every frame of the transfer landed at once: a refusal, a lost reply
// or a dropped frame anywhere (not only in the last table) makes it fail.
TEST_F(ApplyTest, AnyFrameThatDoesNotLandFailsTheApply) {
  state.macroCapacity = 4096;
  SetMacros({MakeMacro(1, u"m", 30)});
  state.activeProfile = 0;
  struct Case {
    const char* name;
    std::function<void()> fault;
  };
  const std::vector<Case> cases = {
      {"begin refused", [this] { kb.RefuseCommand(device::CommandCode::beginTransfer, 0xFF); }},
      {"an image frame refused", [this] { kb.RefuseCommand(device::CommandCode::writeMacroImage, 0xFE); }},
      {"every image reply lost", [this] { kb.DropReplies(device::CommandCode::writeMacroImage, true); }},
      {"one reply lost, the retry answered", [this] { kb.DropNextReplies(1); }},
      {"end refused", [this] { kb.RefuseCommand(device::CommandCode::endTransfer, 0xFF); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kb.ClearFaults();
    c.fault();
    EXPECT_EQ(Run(false).result, 0);
  }
  kb.ClearFaults();
  EXPECT_EQ(Run(false).result, 1);
}

TEST_F(ApplyTest, AllProfilesAreWrittenInTheOrderZeroOneTwo) {
  state.macroCapacity = 4096;
  const ApplyResult r = Run(true);
  EXPECT_EQ(r.result, 1);
  std::vector<int> tableOffsetsBlocks;
  for (const auto& f : FramesReceived(kb))
    if (f.command == 8) tableOffsetsBlocks.push_back(f.offset / 378);
  const std::vector<int> expected = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2};
  EXPECT_EQ(tableOffsetsBlocks, expected);
}

TEST_F(ApplyTest, KeyAPlayingMacroThreeBecomesItsPositionInTheTable) {
  state.macroCapacity = 4096;
  SetMacros({MakeMacro(1, u"a", 2), MakeMacro(2, u"b", 2), MakeMacro(3, u"c", 2)});
  kb.WithFirmware([](emu::Firmware& f) { f.SetActiveProfile(1); });
  ASSERT_TRUE(model::StoreAssignment(state.configuration, 1, model::SlotOfKey(0x01E),
                                     AssignmentType::PlayMacro, 1, 3));
  EXPECT_EQ(Run(false).result, 1);
  // A sits at matrix position 19 of the first variant's table.
  std::vector<uint8_t> table;
  kb.WithFirmware([&](emu::Firmware& f) {
    auto t = f.keyTable(1);
    table.assign(t.begin(), t.end());
  });
  const auto defaults = state.DefaultKeyTable();
  size_t position = 0;
  for (; position < 126; ++position)
    if (defaults[position * 3] == 0x02 && defaults[position * 3 + 1] == 0x02 &&
        defaults[position * 3 + 2] == 0x04)
      break;
  ASSERT_LT(position, 126u);
  EXPECT_EQ(table[position * 3], 0x05);
  EXPECT_EQ(table[position * 3 + 1], 0x01);
  EXPECT_EQ(table[position * 3 + 2], 0x02);
}

TEST_F(ApplyTest, UnpluggedWithTheProfileUnknownNothingIsSentAndApplyStaysEnabled) {
  const uint64_t before = kb.framesReceived();
  kb.Unplug();
  device::KeyboardLink::Instance().CloseGate();
  state.activeProfile = kProfileUnknown;
  state.macroCapacity = 4096;
  test::RecordingView view;
  ApplyHandler handler(state, view, {}, [] { return true; });
  handler.SetPendingChanges(true);
  handler.Apply();
  EXPECT_EQ(handler.lastResult().stop, ApplyStop::profileUnknown);
  EXPECT_TRUE(handler.PendingChanges());
  EXPECT_EQ(view.Enabled(kControlApplyButton), true);
  EXPECT_EQ(kb.framesReceived(), before);
}

TEST_F(ApplyTest, TheHandlerClearsThePendingFlagOnlyWhenTheFileWasSavedAndTheTableAccepted) {
  state.macroCapacity = 4096;
  test::FakeMainWindow window;
  state.mainWindow = &window;
  test::RecordingView view;
  struct Case {
    bool saved;
    bool pendingAfter;
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    window.Clear();
    ApplyHandler handler(state, view, {}, [&] { return c.saved; });
    handler.SetPendingChanges(true);
    handler.Apply();
    EXPECT_EQ(handler.lastResult().result, 1);
    EXPECT_EQ(handler.PendingChanges(), c.pendingAfter);
    EXPECT_EQ(view.Enabled(kControlApplyButton), c.pendingAfter);
    handler.progress().Drain();
    EXPECT_EQ(window.Events(), (std::vector<std::string>{"BUSY on", "TIMER 1050", "STOPTIMER 1050",
                                                         "BUSY off"}));
  }
  // Nothing pending: the indicator still blinks once, and nothing is sent.
  kb.ClearRecorded();
  window.Clear();
  ApplyHandler idle(state, view, {}, [] { return true; });
  idle.SetPendingChanges(false);
  idle.Apply();
  idle.progress().Drain();
  EXPECT_TRUE(FramesReceived(kb).empty());
  EXPECT_EQ(window.Events().size(), 4u);
  state.mainWindow = nullptr;
}

// Unplugging at every frame of an apply, with the connection monitor running beside it as in the
// program: no hang, no lock left held, the pending flag kept unless every frame went through,
// and the next connection applies again.
TEST(ApplyUnplug, AtEveryFramePositionTheProgramRecovers) {
  AppState state;
  test::FakeMainWindow window;
  state.mainWindow = &window;
  state.autoOpen = true;
  emu::EmulatedKeyboard kb;
  kb.Register();
  ConnectionMonitor::Timing timing;
  timing.scanPeriod = 10ms;
  ConnectionMonitor monitor(state, timing);
  monitor.Start();
  ASSERT_TRUE(window.WaitFor("ICON 141", test::kEventGuard));
  {
    std::lock_guard edit(state.configuration.EditLock());
    state.configuration.Editing().macros = {MakeMacro(1, u"m", 20)};
  }
  test::RecordingView view;
  ApplyHandler handler(state, view, {}, [] { return true; });
  // One apply: Begin, state read, 2 image frames, 7 table frames, End.
  const uint64_t framesOfOneApply = 1 + 1 + 2 + 7 + 1;
  for (uint64_t at = 1; at <= framesOfOneApply; ++at) {
    SCOPED_TRACE(at);
    state.activeProfile = kProfileUnknown;  // read afresh each time
    handler.SetPendingChanges(true);
    const uint64_t base = kb.framesReceived();
    kb.UnplugAtFrame(base + at);
    handler.Apply();
    // Up to the closing End frame, an unplug leaves an apply that did not land.
    EXPECT_TRUE(handler.PendingChanges()) << "result " << handler.lastResult().result;
    // No lock is left held: another thread can take each of them. The monitor's scans hold
    // DeviceLock for a moment each, so a busy lock is tried again; one left held never frees.
    const auto allFree = [&] {
      bool free = false;
      std::thread probe([&] {
        std::unique_lock e(state.configuration.EditLock(), std::try_to_lock);
        std::unique_lock a(state.configuration.ActiveLock(), std::try_to_lock);
        std::unique_lock d(device::KeyboardLink::Instance().deviceLock(), std::try_to_lock);
        free = e.owns_lock() && a.owns_lock() && d.owns_lock();
      });
      probe.join();
      return free;
    };
    EXPECT_TRUE(test::Eventually(allFree));
    ASSERT_TRUE(test::Eventually([&] { return state.reportedConnection.load() == 0; }));
    kb.UnplugAtFrame(0);
    window.Clear();
    kb.Replug();
    ASSERT_TRUE(window.WaitFor("ICON 141", test::kEventGuard));
    handler.SetPendingChanges(true);
    handler.Apply();
    EXPECT_EQ(handler.lastResult().result, 1);
    EXPECT_FALSE(handler.PendingChanges());
  }
  monitor.Stop();
  handler.progress().Drain();
  state.mainWindow = nullptr;
}

}  // namespace
}  // namespace keysmith::app
