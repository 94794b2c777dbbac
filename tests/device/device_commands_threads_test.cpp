// Several threads on one link: DeviceLock keeps every reply with its request, while a
// notification reader works on the same emulated keyboard.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "device/device_commands.h"
#include "device/hid_device.h"
#include "support/emulated_link.h"

namespace keysmith::device {
namespace {

TEST(DeviceCommandsThreads, ConcurrentExchangesNeverMixTheirReplies) {
  testing::EmulatedLink link;
  ASSERT_TRUE(link.connected());
  std::vector<uint8_t> expectedTable(378);
  link.keyboard().WithFirmware([&](emu::Firmware& fw) {
    for (size_t i = 0; i < fw.keyTables().size(); ++i) fw.keyTables()[i] = static_cast<uint8_t>(i * 13);
    std::copy(fw.keyTable(2).begin(), fw.keyTable(2).end(), expectedTable.begin());
  });
  link.keyboard().SetRecording(false);

  // A notification reader on the consumer interface, as the program runs one.
  HidDevice notifications;
  ASSERT_TRUE(notifications.Open(link.keyboard().path(emu::EmuInterface::consumer), true, false, true, false));
  std::atomic<int> notified{0};
  std::thread reader([&] {
    std::array<uint8_t, 3> report{};
    uint32_t got = 0;
    while (notifications.ReadReport(report, &got, kInfinite))
      if (report[1] == 0x01 && report[2] == 0x04) ++notified;
  });

  std::atomic<int> wrong{0};
  std::thread states([&] {
    for (int i = 0; i < 200; ++i) {
      DeviceStateBlock block;
      if (ReadDeviceState(block) != DeviceResult::ok || block.macroCapacityBytes() != 4096) ++wrong;
    }
  });
  std::thread tables([&] {
    for (int i = 0; i < 40; ++i) {
      std::vector<uint8_t> table(378);
      if (ReadKeyTable(2, table) != DeviceResult::ok || table != expectedTable) ++wrong;
    }
  });
  for (int i = 0; i < 50; ++i) link.keyboard().Notify(0x0401);
  states.join();
  tables.join();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (notified < 50 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  link.keyboard().Unplug();  // ends the reader's blocking read
  reader.join();
  notifications.Close();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(notified, 50);
}

}  // namespace
}  // namespace keysmith::device
