// Finding the keyboard's command interface, and the status query built on it.
#include "device/keyboard_finder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "device/device_commands.h"
#include "device/keyboard_link.h"
#include "device/keyboard_status.h"
#include "emu/emulated_keyboard.h"

namespace keysmith::device {
namespace {

using Outcome = KeyboardStatus::Outcome;

TEST(KeyboardFinder, TakesTheCommandInterfaceAndPassesOverTheOthers) {
  for (auto variant : {KeyboardVariant::first, KeyboardVariant::second}) {
    emu::EmulatedKeyboard kb(variant);
    kb.Register();
    HidDevice device;
    const auto found = FindCommandInterface(device);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->variant, variant);
    EXPECT_EQ(found->path, kb.path(emu::EmuInterface::command));  // not mi_00 nor col01
    EXPECT_TRUE(device.IsOpen());
    EXPECT_EQ(device.caps().UsagePage, 0xFF1C);
    EXPECT_EQ(device.caps().InputReportByteLength, 64);
    EXPECT_EQ(device.caps().OutputReportByteLength, 64);
    kb.Unregister();
  }
}

TEST(KeyboardFinder, NothingFoundLeavesTheDeviceClosed) {
  HidDevice device;
  bool failed = true;
  EXPECT_FALSE(FindCommandInterface(device, &failed));
  EXPECT_FALSE(failed);
  EXPECT_FALSE(device.IsOpen());
  emu::EmulatedKeyboard kb;
  kb.Register();
  kb.Unplug();
  EXPECT_FALSE(FindCommandInterface(device));
  kb.Unregister();
}

TEST(KeyboardFinder, ConnectSetsGeometryAndGate) {
  emu::EmulatedKeyboard kb(KeyboardVariant::second);
  kb.Register();
  ASSERT_TRUE(ConnectKeyboardLink());
  EXPECT_TRUE(KeyboardLink::Instance().IsGateOpen());
  EXPECT_EQ(CurrentKeyTableGeometry(), kSecondVariantGeometry);
  kb.Reset(KeyboardVariant::first);  // another keyboard on the same path numbering
  kb.Unplug();
  kb.Replug();
  ASSERT_TRUE(ConnectKeyboardLink());
  EXPECT_EQ(CurrentKeyTableGeometry(), kFirstVariantGeometry);
  DisconnectKeyboardLink();
  EXPECT_FALSE(KeyboardLink::Instance().IsGateOpen());
  EXPECT_FALSE(KeyboardLink::Instance().device().IsOpen());
  kb.Unregister();
}

// The shutdown seals the gate: a scan that finds the keyboard at that moment must not open it
// again, and no frame goes out until the gate is unsealed.
TEST(KeyboardFinder, ASealedGateStaysClosedUntilUnsealed) {
  emu::EmulatedKeyboard kb;
  kb.Register();
  ASSERT_TRUE(ConnectKeyboardLink());
  KeyboardLink& link = KeyboardLink::Instance();
  link.SealGate();
  EXPECT_FALSE(link.IsGateOpen());
  ASSERT_TRUE(ConnectKeyboardLink());  // the keyboard is found...
  EXPECT_FALSE(link.IsGateOpen());     // ...but the gate stays shut
  link.OpenGate();
  EXPECT_FALSE(link.IsGateOpen());
  DeviceStateBlock block;
  EXPECT_NE(ReadDeviceState(block), DeviceResult::ok);
  link.UnsealGate();
  EXPECT_FALSE(link.IsGateOpen());  // unsealed means closed, not open
  ASSERT_TRUE(ConnectKeyboardLink());
  EXPECT_TRUE(link.IsGateOpen());
  EXPECT_EQ(ReadDeviceState(block), DeviceResult::ok);
  DisconnectKeyboardLink();
  kb.Unregister();
}

TEST(KeyboardStatusQuery, Outcomes) {
  EXPECT_EQ(QueryKeyboardStatus().outcome, Outcome::noKeyboard);

  emu::EmulatedKeyboard kb;
  kb.Register();
  kb.WithFirmware([](emu::Firmware& fw) {
    fw.SetActiveProfile(1);
    fw.SetCapacityUnits(10);
  });
  auto status = QueryKeyboardStatus();
  ASSERT_EQ(status.outcome, Outcome::shown);
  EXPECT_EQ(status.block.activeProfile(), 1);
  EXPECT_EQ(status.block.macroCapacityBytes(), 1280u);
  EXPECT_FALSE(KeyboardLink::Instance().IsGateOpen());

  EXPECT_EQ(status.macroBytesInUse, 16u);

  // Either read (the state, then the macro image's header) failing in any way shows nothing.
  const struct {
    const char* name;
    std::function<void()> fault;
    LinkTrouble trouble;
  } cases[] = {
      {"state refused", [&] { kb.RefuseNext(1, 0xFF); }, LinkTrouble::refused},
      {"no answer", [&] { kb.DropNextReplies(4); }, LinkTrouble::late},
      {"header refused", [&] { kb.RefuseCommand(CommandCode::readMacroImage, 0xFE); }, LinkTrouble::refused},
      {"unplugged before the header", [&] { kb.UnplugAtFrame(kb.framesReceived() + 2); }, LinkTrouble::gone},
      {"late replies", [&] { kb.SetLatency(std::chrono::milliseconds(320)); }, LinkTrouble::late},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.fault();
    status = QueryKeyboardStatus();
    EXPECT_EQ(status.outcome, Outcome::failed);
    EXPECT_EQ(status.trouble, c.trouble);
    EXPECT_EQ(status.keyboard.path, kb.path(emu::EmuInterface::command));
    kb.ClearFaults();
    kb.Replug();
  }
  kb.Unregister();
}

}  // namespace
}  // namespace keysmith::device
