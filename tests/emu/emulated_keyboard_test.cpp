// The emulated keyboard as a HID backend: its interfaces, its channels and its faults, used
// directly through the backend interface (no HidDevice in between).
#include "emu/emulated_keyboard.h"

#include <gtest/gtest.h>

#include "device/keyboard_ids.h"
#include "device/hid_device.h"
#include "emu/descriptors.h"

namespace keysmith::emu {
namespace {

using device::CommandCode;
using device::CommandFrame;
using device::FrameBytes;
using platform::AbortEvent;
using platform::IoStatus;

// Seal has to run after the header fields are set and before bytes() is taken, since the returned
// array is what the tests send unchanged.
FrameBytes Request(CommandCode code, uint8_t length, uint16_t offset) {
  CommandFrame f(code, length, offset);
  f.Seal();
  return f.bytes();
}

struct Opened {
  std::unique_ptr<platform::HidChannel> channel;
  AbortEvent abort;
};

// The result is null while the keyboard is unplugged, as the unplug test checks, so a caller that
// may meet that state must test it before use.
std::unique_ptr<platform::HidChannel> Open(EmulatedKeyboard& kb, EmuInterface which) {
  return kb.backend()->open(kb.path(which), true, true, false);
}

// Writes a request and reads the reply at once; the reply's status, or -1 without one.
int Ask(platform::HidChannel& c, const FrameBytes& request, FrameBytes* reply = nullptr) {
  AbortEvent abort;
  // A write that ends in anything but ok gives -2, which keeps a request that failed to go out
  // apart from one that went out and got no answer (-1).
  if (c.write(request, 1000, abort).status != IoStatus::ok) return -2;
  FrameBytes in{};
  const auto r = c.read(in, 100, abort);
  if (r.status != IoStatus::ok) return -1;
  if (reply) *reply = in;
  // Byte 7 holds the status. As an unsigned byte it lies in 0 to 255, so a refusal such as 0xFE
  // comes back as 254 and can't be mistaken for -1 or -2.
  return in[7];
}

TEST(EmulatedKeyboard, ListsThreeInterfacesWithTheVariantsIds) {
  for (auto variant : {device::KeyboardVariant::first, device::KeyboardVariant::second}) {
    EmulatedKeyboard kb(variant);
    std::vector<std::string> paths;
    kb.backend()->listPaths(paths);
    ASSERT_EQ(paths.size(), 3u);
    const auto ids = IdsOf(variant);
    for (const auto& p : paths) {
      EXPECT_TRUE(kb.backend()->claims(p));
      EXPECT_TRUE(device::PathPassesPreFilter(p)) << p;
      const auto found = device::IdsInPath(p);
      EXPECT_EQ(found.vendorId, ids.vendorId);
      EXPECT_EQ(found.productId, ids.productId);
    }
    EXPECT_EQ(paths[0], kb.path(EmuInterface::keyboard));
    EXPECT_EQ(paths[2], kb.path(EmuInterface::command));
    auto c = Open(kb, EmuInterface::command);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->identity().vendorId, ids.vendorId);
    EXPECT_EQ(c->identity().productId, ids.productId);
    EXPECT_EQ(c->reportDescriptor(), std::vector<uint8_t>(kVendorInterfaceDescriptor.begin(),
                                                          kVendorInterfaceDescriptor.end()));
  }
  EmulatedKeyboard a, b;
  // Both keyboards are built the same way and so carry the same ids; their paths must differ in
  // some other part for each backend to claim its own.
  EXPECT_FALSE(a.backend()->claims(b.path(EmuInterface::command)));
}

TEST(EmulatedKeyboard, AnswersOnEveryOpenCommandChannel) {
  EmulatedKeyboard kb;
  auto one = Open(kb, EmuInterface::command);
  auto two = Open(kb, EmuInterface::command);
  FrameBytes reply{};
  ASSERT_EQ(Ask(*one, Request(CommandCode::readDeviceState, 44, 0), &reply), 0);
  // The payload starts at byte 8, right after the status, so this is byte 11 of the device state,
  // index 19 of the frame.
  EXPECT_EQ(reply[8 + 11], 32);
  AbortEvent abort;
  FrameBytes copy{};
  // A timeout of 0 is enough because Ask has already received the reply on the first channel, and
  // by then the second must have its copy queued.
  ASSERT_EQ(two->read(copy, 0, abort).status, IoStatus::ok);  // as hidraw gives every reader
  EXPECT_EQ(copy, reply);
}

TEST(EmulatedKeyboard, NotificationsArriveOnTheConsumerInterface) {
  EmulatedKeyboard kb;
  auto consumer = Open(kb, EmuInterface::consumer);
  auto command = Open(kb, EmuInterface::command);
  // Both channels are open before the first notification, and both notifications are sent before
  // any read, so this also checks that they queue up in order, one report per read.
  kb.Notify(0x0401);
  kb.Notify(0x1811);
  AbortEvent abort;
  std::array<uint8_t, 3> report{};
  ASSERT_EQ(consumer->read(report, 100, abort).bytes, 3u);
  // The usage follows the report id low byte first: 0x0401 arrives as 01 04.
  EXPECT_EQ(report, (std::array<uint8_t, 3>{kConsumerReportId, 0x01, 0x04}));
  ASSERT_EQ(consumer->read(report, 100, abort).bytes, 3u);
  EXPECT_EQ(report, (std::array<uint8_t, 3>{kConsumerReportId, 0x11, 0x18}));
  FrameBytes none{};
  EXPECT_EQ(command->read(none, 0, abort).status, IoStatus::timeout);
}

TEST(EmulatedKeyboard, LatencyHoldsTheReplyBack) {
  EmulatedKeyboard kb;
  kb.SetLatency(std::chrono::milliseconds(50));
  auto c = Open(kb, EmuInterface::command);
  AbortEvent abort;
  ASSERT_EQ(c->write(Request(CommandCode::beginTransfer, 0, 0), 1000, abort).status, IoStatus::ok);
  FrameBytes in{};
  // The 10 ms wait ends before the 50 ms latency has passed. This read must leave the pending
  // reply in place, because the next one expects it.
  EXPECT_EQ(c->read(in, 10, abort).status, IoStatus::timeout);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(c->read(in, 1000, abort).status, IoStatus::ok);
  // About 40 ms of latency remain at this point. The bound is loose for slow machines but well
  // below the read's own 1000 ms limit, so a read that slept until its timeout would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST(EmulatedKeyboard, InjectedFaults) {
  EmulatedKeyboard kb;
  auto c = Open(kb, EmuInterface::command);
  const auto state = Request(CommandCode::readDeviceState, 44, 0);
  const auto begin = Request(CommandCode::beginTransfer, 0, 0);

  // Counted faults wear off by themselves: two requests go unanswered, the third is answered.
  kb.DropNextReplies(2);
  EXPECT_EQ(Ask(*c, state), -1);
  EXPECT_EQ(Ask(*c, state), -1);
  EXPECT_EQ(Ask(*c, state), 0);

  kb.RefuseNext(1, 0xFE);
  EXPECT_EQ(Ask(*c, state), 0xFE);
  EXPECT_EQ(Ask(*c, state), 0);

  // Unlike RefuseNext, this holds for every request with that command code until it is lifted with
  // nullopt; other commands are still answered.
  kb.RefuseCommand(CommandCode::readDeviceState, 0xFF);
  EXPECT_EQ(Ask(*c, state), 0xFF);
  EXPECT_EQ(Ask(*c, state), 0xFF);
  EXPECT_EQ(Ask(*c, begin), 0);
  kb.RefuseCommand(CommandCode::readDeviceState, std::nullopt);
  EXPECT_EQ(Ask(*c, state), 0);

  kb.DropReplies(CommandCode::beginTransfer, true);
  EXPECT_EQ(Ask(*c, begin), -1);
  EXPECT_EQ(Ask(*c, state), 0);

  kb.SetFailWrites(true);
  EXPECT_EQ(Ask(*c, state), -2);
  // Clears the failing writes and also the dropped beginTransfer replies set above, which is why
  // the next line asks with begin and not state.
  kb.ClearFaults();
  EXPECT_EQ(Ask(*c, begin), 0);

  kb.SetWriteDelay(std::chrono::milliseconds(30));
  AbortEvent abort;
  // The 30 ms delay exceeds the 10 ms allowed, so the write itself times out; with 1000 ms the
  // same write succeeds.
  EXPECT_EQ(c->write(state, 10, abort).status, IoStatus::timeout);
  EXPECT_EQ(c->write(state, 1000, abort).status, IoStatus::ok);
}

TEST(EmulatedKeyboard, UnplugAtAFrameAndReplug) {
  EmulatedKeyboard kb;
  auto consumer = Open(kb, EmuInterface::consumer);
  auto c = Open(kb, EmuInterface::command);
  const auto state = Request(CommandCode::readDeviceState, 44, 0);
  // The argument is an absolute frame number, hence the count so far plus 2: the next frame is
  // answered and the one after it pulls the plug.
  kb.UnplugAtFrame(kb.framesReceived() + 2);
  EXPECT_EQ(Ask(*c, state), 0);
  EXPECT_EQ(Ask(*c, state), -2);  // the second frame never arrives
  EXPECT_FALSE(kb.present());
  std::vector<std::string> paths;
  kb.backend()->listPaths(paths);
  EXPECT_TRUE(paths.empty());
  EXPECT_FALSE(Open(kb, EmuInterface::command));
  EXPECT_FALSE(kb.backend()->present(kb.path(EmuInterface::command)));
  AbortEvent abort;
  std::array<uint8_t, 3> report{};
  // A channel that sent nothing is cut off too, and its read reports failed, not a timeout.
  EXPECT_EQ(consumer->read(report, 1000, abort).status, IoStatus::failed);

  kb.Replug();
  EXPECT_TRUE(kb.backend()->present(kb.path(EmuInterface::command)));
  EXPECT_EQ(Ask(*c, state), -2);  // the old node stays dead
  auto fresh = Open(kb, EmuInterface::command);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(Ask(*fresh, state), 0);
}

TEST(EmulatedKeyboard, BootModeRestartsTheKeyboardAsItsLoader) {
  EmulatedKeyboard kb;
  auto c = Open(kb, EmuInterface::command);
  FrameBytes boot{};
  // This frame is filled in by hand and left unsealed, unlike those from Request. Its write still
  // reports ok although the keyboard is gone right afterwards.
  boot[0] = 4;
  boot[3] = boot[4] = 0xEE;
  AbortEvent abort;
  EXPECT_EQ(c->write(boot, 1000, abort).status, IoStatus::ok);
  EXPECT_FALSE(kb.present());
  bool inBoot = false;
  // The firmware can be inspected while the keyboard is absent.
  kb.WithFirmware([&](Firmware& fw) { inBoot = fw.inBootMode(); });
  EXPECT_TRUE(inBoot);
  kb.Replug();
  // inBoot is still true from the check above, so a callback that didn't run would make the next
  // line fail.
  kb.WithFirmware([&](Firmware& fw) { inBoot = fw.inBootMode(); });
  EXPECT_FALSE(inBoot);
}

TEST(EmulatedKeyboard, RecordsBothDirections) {
  EmulatedKeyboard kb;
  auto c = Open(kb, EmuInterface::command);
  kb.SetRecording(true);
  const auto state = Request(CommandCode::readDeviceState, 44, 0);
  FrameBytes reply{};
  ASSERT_EQ(Ask(*c, state, &reply), 0);
  kb.Notify(0x0402);
  const auto r = kb.recorded();
  // One list holds both directions and all interfaces in order: the request, its reply, then the
  // notification.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_TRUE(r[0].out);
  EXPECT_EQ(r[0].bytes, std::vector<uint8_t>(state.begin(), state.end()));
  EXPECT_FALSE(r[1].out);
  EXPECT_EQ(r[1].bytes, std::vector<uint8_t>(reply.begin(), reply.end()));
  EXPECT_EQ(r[2].where, EmuInterface::consumer);
  kb.ClearRecorded();
  EXPECT_TRUE(kb.recorded().empty());
}

TEST(EmulatedKeyboard, ChannelsOutliveTheKeyboardAndFail) {
  // Declared outside the block so that the channel survives the keyboard; a write on it must then
  // fail cleanly, without relying on the destroyed object.
  std::unique_ptr<platform::HidChannel> c;
  {
    EmulatedKeyboard kb;
    c = Open(kb, EmuInterface::command);
  }
  EXPECT_EQ(Ask(*c, Request(CommandCode::readDeviceState, 44, 0)), -2);
}

}  // namespace
}  // namespace keysmith::emu

namespace keysmith::emu {
namespace {

// The consumer-control interface as the program reads it: through HidDevice, the notification
// usage being the first usage of the first input item.
TEST(EmulatedKeyboardNotifications, ReadThroughHidDevice) {
  EmulatedKeyboard kb;
  // HidDevice is given just a path, so the keyboard's backend has to be registered before Open can
  // reach it.
  kb.Register();
  device::HidDevice hid;
  ASSERT_TRUE(hid.Open(kb.path(EmuInterface::consumer), true, false, true, false));
  EXPECT_EQ(hid.caps().UsagePage, 0x000C);
  EXPECT_EQ(hid.caps().Usage, 0x0001);
  EXPECT_EQ(hid.caps().InputReportByteLength, 3);
  ASSERT_FALSE(hid.inputDataItems().empty());
  ASSERT_TRUE(hid.inputDataItems().front().isButtonData);
  // The closing 0 follows 0x1810 on purpose: it must unpack as a first usage of 0, neither an
  // empty list nor the value left from the previous report.
  for (uint16_t usage : {uint16_t{0x0401}, uint16_t{0x0402}, uint16_t{0x1801}, uint16_t{0x1811},
                         uint16_t{0x1810}, uint16_t{0}}) {
    kb.Notify(usage);
    std::array<uint8_t, 3> report{};
    uint32_t got = 0;
    ASSERT_TRUE(hid.ReadReport(report, &got, 1000)) << usage;
    ASSERT_TRUE(hid.UnpackInputReport(std::span<const uint8_t>(report.data(), got)));
    const auto& item = hid.inputDataItems().front();
    ASSERT_FALSE(item.usages.empty());
    EXPECT_EQ(item.usages.front(), usage);
  }
  hid.Close();
  kb.Unregister();
}

}  // namespace
}  // namespace keysmith::emu
