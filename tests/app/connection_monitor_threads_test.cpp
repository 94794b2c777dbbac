#include "app/link/connection_monitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/base/app_state.h"
#include "device/command_frame.h"
#include "device/device_commands.h"
#include "device/keyboard_link.h"
#include "emu/emulated_keyboard.h"
#include "platform/hid_backend.h"
#include "platform/hid_events.h"
#include "platform/hidraw_backend.h"
#include "support/fake_hidraw_tree.h"
#include "support/fake_main_window.h"
#include "support/hid_descriptors.h"
#include "support/keyboard_test_helpers.h"

namespace keysmith::app {
namespace {

using namespace std::chrono_literals;
using device::KeyboardVariant;
using emu::EmulatedKeyboard;

using test::CommandsReceived;
using test::Eventually;

class ConnectionMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override { state.mainWindow = &window; }
  void TearDown() override {
    monitor.Stop();
    state.mainWindow = nullptr;
  }
  // Scans quickly so tests need not wait a second per plug-in; the presence test keeps its
  // period, which is what the unplug test measures.
  static ConnectionMonitor::Timing Fast() {
    ConnectionMonitor::Timing t;
    t.scanPeriod = 20ms;
    return t;
  }

  AppState state;
  test::FakeMainWindow window;
  ConnectionMonitor monitor{state, Fast()};
};

TEST_F(ConnectionMonitorTest, KeyboardPresentAtStartConnectsAndOpensTheWindowOnce) {
  EmulatedKeyboard kb;
  kb.WithFirmware([](emu::Firmware& f) { f.SetCapacityUnits(20); });
  kb.SetRecording(true);
  kb.Register();
  monitor.Start();
  ASSERT_TRUE(window.WaitFor("OPEN", test::kEventGuard));
  EXPECT_EQ(window.Events(), (std::vector<std::string>{"PROF", "ICON 141", "OPEN"}));
  EXPECT_EQ(state.reportedConnection.load(), 1);
  EXPECT_EQ(state.macroCapacity.load(), 20u * 128);
  EXPECT_TRUE(state.HasKeyboardDefaultKeyTable());
  EXPECT_TRUE(Eventually([&] { return state.autoOpen.load(); }));  // set right after the post
  // The probe's single state read, then the default table (7 chunks of 378 bytes) and the state.
  const std::vector<int> expected = {3, 15, 15, 15, 15, 15, 15, 15, 3};
  EXPECT_EQ(CommandsReceived(kb), expected);
}

TEST_F(ConnectionMonitorTest, WithStartTheWindowStaysHidden) {
  state.autoOpen = true;
  EmulatedKeyboard kb;
  kb.Register();
  monitor.Start();
  ASSERT_TRUE(window.WaitFor("ICON 141", test::kEventGuard));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(window.Events(), (std::vector<std::string>{"PROF", "ICON 141"}));
}

TEST_F(ConnectionMonitorTest, AKeyboardPluggedInLaterConnectsWithoutOpeningTheWindow) {
  monitor.Start();
  ASSERT_TRUE(Eventually([&] { return state.autoOpen.load(); }));
  EXPECT_TRUE(window.Events().empty());  // "not connected" is reported without effects
  EmulatedKeyboard kb;
  kb.Register();
  ASSERT_TRUE(window.WaitFor("ICON 141", test::kEventGuard));
  EXPECT_EQ(window.Events(), (std::vector<std::string>{"PROF", "ICON 141"}));
}

TEST_F(ConnectionMonitorTest, UnplugClosesTheGateWithinAPresencePeriodAndReportsTheLoss) {
  state.autoOpen = true;
  EmulatedKeyboard kb;
  kb.Register();
  monitor.Start();
  ASSERT_TRUE(window.WaitFor("ICON 141", test::kEventGuard));
  state.activeProfile = 1;
  window.Clear();
  auto& link = device::KeyboardLink::Instance();
  ASSERT_TRUE(link.IsGateOpen());
  const auto unplugged = std::chrono::steady_clock::now();
  kb.Unplug();
  ASSERT_TRUE(Eventually([&] { return !link.IsGateOpen(); }));
  const auto closedAfter = std::chrono::steady_clock::now() - unplugged;
  EXPECT_LT(closedAfter, 150ms);
  ASSERT_TRUE(window.WaitFor("ICON 128", test::kEventGuard));
  EXPECT_EQ(window.Events(), (std::vector<std::string>{"LOST", "HIDE", "ICON 128"}));
  EXPECT_EQ(state.activeProfile.load(), kProfileUnknown);
  EXPECT_EQ(state.reportedConnection.load(), 0);
  // Plugged in again it is found again and the profile reloads.
  window.Clear();
  kb.Replug();
  ASSERT_TRUE(window.WaitFor("ICON 141", test::kEventGuard));
  EXPECT_EQ(window.Events(), (std::vector<std::string>{"PROF", "ICON 141"}));
}

// Unplugged and plugged in again before the next presence test (here: while the connection's
// profile reload runs), the keyboard is back under the same path, but the interface the link
// holds is dead: the loss and the new connection are both seen, and the link works again.
TEST_F(ConnectionMonitorTest, AFastUnplugAndReplugIsSeenAsALossAndAReconnection) {
  state.autoOpen = true;
  EmulatedKeyboard kb;
  kb.Register();
  bool replugged = false;  // monitor thread only
  window.onProfileChanged = [&] {
    if (replugged) return;
    replugged = true;
    kb.Unplug();
    kb.Replug();
  };
  monitor.Start();
  const std::vector<std::string> expected = {"PROF", "ICON 141", "LOST",    "HIDE",
                                             "ICON 128", "PROF", "ICON 141"};
  ASSERT_TRUE(Eventually([&] { return window.Events().size() >= expected.size(); }))
      << ::testing::PrintToString(window.Events());
  EXPECT_EQ(window.Events(), expected);
  ASSERT_TRUE(Eventually([&] { return state.reportedConnection.load() == 1; }));
  device::DeviceStateBlock block;
  EXPECT_EQ(device::ReadDeviceState(block), device::DeviceResult::ok);
}

TEST_F(ConnectionMonitorTest, EachVariantSetsItsOwnGeometry) {
  state.autoOpen = true;
  monitor.Start();
  struct Case {
    KeyboardVariant variant;
    uint32_t keys;
    uint32_t tableSize;
  };
  for (const Case& c : {Case{KeyboardVariant::second, 128, 512}, Case{KeyboardVariant::first, 126, 378}}) {
    window.Clear();
    EmulatedKeyboard kb(c.variant);
    kb.Register();
    ASSERT_TRUE(window.WaitFor("ICON 141", test::kEventGuard));
    const auto g = device::CurrentKeyTableGeometry();
    EXPECT_EQ(g.keyCount, c.keys);
    EXPECT_EQ(g.tableSize, c.tableSize);
    EXPECT_EQ(g.stride, c.tableSize);
    kb.Unplug();
    ASSERT_TRUE(window.WaitFor("ICON 128", test::kEventGuard));
  }
}

TEST_F(ConnectionMonitorTest, FailedReadsOnConnectionKeepWhatWasThereAndStillConnect) {
  state.autoOpen = true;
  state.macroCapacity = 777;
  EmulatedKeyboard kb;
  kb.DropReplies(device::CommandCode::readDefaultKeyTable, true);
  kb.DropReplies(device::CommandCode::readDeviceState, true);
  kb.Register();
  monitor.Start();
  ASSERT_TRUE(window.WaitFor("ICON 141", test::kEventGuard));
  EXPECT_EQ(window.Events(),
            (std::vector<std::string>{"BOX MAIN_DEFAULT_MATRIX_PROMPT", "PROF", "ICON 141"}));
  EXPECT_FALSE(state.HasKeyboardDefaultKeyTable());
  EXPECT_EQ(state.macroCapacity.load(), 777u);
}

TEST_F(ConnectionMonitorTest, InterfacesOfOtherUsagesAreNeverTakenForTheCommandInterface) {
  state.autoOpen = true;
  EmulatedKeyboard kb;
  kb.Register();
  monitor.Start();
  ASSERT_TRUE(window.WaitFor("ICON 141", test::kEventGuard));
  EXPECT_EQ(device::KeyboardLink::Instance().device().devicePath(),
            kb.path(emu::EmuInterface::command));
}

TEST_F(ConnectionMonitorTest, StopEndsTheThreadAndClosesTheGate) {
  EmulatedKeyboard kb;
  kb.Register();
  monitor.Start();
  ASSERT_TRUE(window.WaitFor("ICON 141", test::kEventGuard));
  const auto before = std::chrono::steady_clock::now();
  monitor.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
  EXPECT_FALSE(monitor.running());
  EXPECT_FALSE(device::KeyboardLink::Instance().IsGateOpen());
}


// With the looks of a backend without events put an hour apart, only the backends' events can
// make the monitor see a keyboard come or go: the emulated keyboard's plug and unplug, and a
// backend registered while it runs.
class EventDrivenMonitorTest : public ConnectionMonitorTest {
 protected:
  static ConnectionMonitor::Timing NoPolling() {
    ConnectionMonitor::Timing t;
    t.presencePeriod = 1h;
    t.scanPeriod = 1h;
    return t;
  }
  ConnectionMonitor events{state, NoPolling()};
  void TearDown() override {
    const auto before = std::chrono::steady_clock::now();
    events.Stop();
    // Shutdown wakes the wait for events at once.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    ConnectionMonitorTest::TearDown();
  }
};

TEST_F(EventDrivenMonitorTest, TheEmulatedKeyboardsPlugAndUnplugAreHeard) {
  state.autoOpen = true;
  events.Start();
  ASSERT_TRUE(Eventually([&] { return state.autoOpen.load() && events.running(); }));
  EmulatedKeyboard kb;
  kb.Register();  // a backend that comes while the monitor waits
  ASSERT_TRUE(window.WaitFor("ICON 141", test::kEventGuard));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    window.Clear();
    kb.Unplug();
    ASSERT_TRUE(window.WaitFor("ICON 128", test::kEventGuard));
    EXPECT_EQ(window.Events(), (std::vector<std::string>{"LOST", "HIDE", "ICON 128"}));
    window.Clear();
    kb.Replug();
    ASSERT_TRUE(window.WaitFor("ICON 141", test::kEventGuard));
    EXPECT_EQ(window.Events(), (std::vector<std::string>{"PROF", "ICON 141"}));
  }
  EXPECT_EQ(ConnectionMonitor::EventSourcesInUse(), std::vector<std::string>{"emulated keyboard"});
}

// The hidraw backend over a fake sysfs and /dev, with a stand-in for udev's monitor: a node
// that comes with an "add" is found, one that goes with a "remove" is lost.
TEST_F(EventDrivenMonitorTest, TheHidrawBackendIsFollowedThroughItsDeviceEvents) {
  state.autoOpen = true;
  test::FakeHidrawTree tree;
  platform::ChangeSignal udev;  // Raise() is an event of udev's monitor
  auto backend = std::make_shared<platform::HidrawBackend>(
      tree.SysClassDir(), tree.DevDir(), [&udev] { return udev.Listen("udev"); });
  platform::RegisterHidBackend(backend);
  struct Unregister {
    const platform::HidBackend* backend;
    ~Unregister() { platform::UnregisterHidBackend(backend); }
  } unregister{backend.get()};
  EXPECT_EQ(ConnectionMonitor::EventSourcesInUse(), std::vector<std::string>{"udev"});
  events.Start();
  ASSERT_TRUE(Eventually([&] { return state.autoOpen.load(); }));  // nothing there at first
  ASSERT_TRUE(tree.AddNode(4, "0003:00000C45:00007672", test::kVendorCommandDescriptor));
  udev.Raise();
  ASSERT_TRUE(Eventually([&] { return state.reportedConnection.load() == 1; }));
  EXPECT_EQ(device::KeyboardLink::Instance().device().devicePath().rfind(tree.DevDir() + "/hidraw4", 0), 0u);
  std::filesystem::remove(tree.Node(4));
  tree.RemoveSysfsEntry(4);
  udev.Raise();
  ASSERT_TRUE(Eventually([&] { return state.reportedConnection.load() == 0; }));
  EXPECT_FALSE(device::KeyboardLink::Instance().IsGateOpen());
}

}  // namespace
}  // namespace keysmith::app
