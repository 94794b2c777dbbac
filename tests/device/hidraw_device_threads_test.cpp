// HidDevice over the hidraw backend, with a fake sysfs tree and FIFO nodes: one interface with a
// system-control and a consumer-control collection, opened as its consumer collection.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "device/hid_device.h"
#include "platform/hidraw_backend.h"
#include "support/fake_hid_backend.h"
#include "support/fake_hidraw_tree.h"
#include "support/hid_descriptors.h"

using namespace keysmith;
using namespace std::chrono_literals;

TEST(HidDeviceOverHidraw, ReadsOnlyItsCollectionsReportsAndUnpacksThem) {
  test::FakeHidrawTree tree;
  ASSERT_TRUE(tree.AddNode(5, "0003:00000C45:00007672", test::kSystemAndConsumerDescriptor));
  test::ScopedBackend registered(
      std::make_shared<platform::HidrawBackend>(tree.SysClassDir(), tree.DevDir()));
  device::HidDevice hid;
  ASSERT_TRUE(hid.RefreshPathList());
  std::vector<std::string> paths;
  while (const char* p = hid.NextPath()) paths.emplace_back(p);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[1], tree.DevDir() + "/hidraw5?vid_0c45&pid_7672&col02");

  ASSERT_TRUE(hid.Open(paths[1], true, false, true, false));
  EXPECT_EQ(hid.attributes().VendorID, 0x0C45);
  EXPECT_EQ(hid.caps().UsagePage, 0x0C);
  EXPECT_EQ(hid.caps().InputReportByteLength, 5);

  const int node = ::open(tree.Node(5).c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(node, 0);
  // The system-control report (id 2) is not this collection's; the consumer report (id 3) is,
  // and arrives shorter than the longest report.
  std::thread device([&] {
    const uint8_t system[] = {0x02, 0x01};
    const uint8_t consumer[] = {0x03, 0x01, 0x04};
    EXPECT_EQ(::write(node, system, sizeof system), 2);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(::write(node, consumer, sizeof consumer), 3);
  });
  auto buffer = hid.inputReportBuffer();
  uint32_t bytes = 0;
  const bool ok = hid.ReadReport(buffer, &bytes, 30000);  // a guard only
  device.join();
  ::close(node);
  ASSERT_TRUE(ok);
  EXPECT_EQ(bytes, 5u);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.end()), (std::vector<uint8_t>{3, 0x01, 0x04, 0, 0}));
  ASSERT_TRUE(hid.UnpackInputReport(buffer));
  EXPECT_EQ(hid.inputDataItems()[0].usages, (std::vector<uint16_t>{0x0401, 0}));
}
