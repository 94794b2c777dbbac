/*
 * Runs HidDevice against a fake backend, so listing, opening, transfers and report unpacking are
 * tested without hardware. A test adds an interface by its report descriptor, opens the path it
 * gets back, then queues input, stalls writes or removes the interface. It compares what HidDevice
 * returns with the opens, transfers and written reports the fake has recorded. Open comes before
 * the reads, writes and unpacking that are meant to work, because it sets up the channel, the
 * capabilities and the data items. Where threads are involved, the test first waits until the fake
 * sees the transfer waiting, so the outcome does not hang on timing.
 */
#include "device/hid_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "support/fake_hid_backend.h"
#include "support/hid_descriptors.h"

using namespace keysmith::device;
using keysmith::test::FakeHidBackend;
using keysmith::test::ScopedBackend;
using namespace std::chrono_literals;
// Only a guard against a hang: the tests wait for events, never for time.
constexpr auto kGuard = 30s;

namespace {

// The member order matters: members are destroyed in reverse, so device_ closes its channel while
// the backend is still registered and alive.
class HidDeviceTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeHidBackend> fake_ = std::make_shared<FakeHidBackend>();
  ScopedBackend registered_{fake_};
  HidDevice device_;

  std::string AddCommandInterface() {
    return fake_->Add(0x0C45, 0x7672, keysmith::test::kVendorCommandDescriptor);
  }
  // A full report of 64 bytes, of which byte 0 is the report id and byte 1 the first data byte.
  std::vector<uint8_t> CommandReport(uint8_t id, uint8_t first) {
    std::vector<uint8_t> r(64, 0);
    r[0] = id;
    r[1] = first;
    return r;
  }
};

// Reads on to the null at the end, so the position in the list is used up afterwards. The strings
// are copies and stay valid when the list is freed or refreshed.
std::vector<std::string> AllPaths(HidDevice& d) {
  std::vector<std::string> out;
  while (const char* p = d.NextPath()) out.emplace_back(p);
  return out;
}

}  // namespace

TEST_F(HidDeviceTest, PathListHoldsEveryInterfaceAndEndsWithNull) {
  EXPECT_EQ(device_.NextPath(), nullptr);  // no list yet
  std::vector<std::string> added;
  size_t have = 0;
  // `have` carries over, so interfaces add up from round to round: going from 8 to 9 adds a single
  // one. The list must keep the order in which they were added.
  for (size_t wanted : {0u, 1u, 8u, 9u, 17u, 33u, 100u}) {
    SCOPED_TRACE(wanted);
    for (; have < wanted; ++have) added.push_back(fake_->Add(0x1234, static_cast<uint16_t>(have), {}));
    ASSERT_TRUE(device_.RefreshPathList());
    EXPECT_EQ(device_.pathCount(), wanted);
    EXPECT_EQ(AllPaths(device_), added);
    // Once the end is reached, a further call gives null again and does not wrap round to the
    // first path.
    EXPECT_EQ(device_.NextPath(), nullptr);
    device_.FreePathList();
    EXPECT_EQ(device_.NextPath(), nullptr);
  }
  // A refresh starts over at the first path.
  ASSERT_TRUE(device_.RefreshPathList());
  // Moves one path on, so that a refresh which kept the position would hand out the second path
  // below.
  device_.NextPath();
  ASSERT_TRUE(device_.RefreshPathList());
  EXPECT_EQ(std::string(device_.NextPath()), added.front());
}

// The first two flags of Open ask for read and write access. With both off the interface can still
// be examined, which is enough to pick the right one among many.
TEST_F(HidDeviceTest, OpenWithoutAccessStillReadsAttributesAndCaps) {
  const auto path = AddCommandInterface();
  ASSERT_TRUE(device_.Open(path, false, false, true, false));
  ASSERT_EQ(fake_->Opens().size(), 1u);
  EXPECT_FALSE(fake_->Opens()[0].forRead);
  EXPECT_FALSE(fake_->Opens()[0].forWrite);
  EXPECT_EQ(device_.attributes().VendorID, 0x0C45);
  EXPECT_EQ(device_.attributes().ProductID, 0x7672);
  EXPECT_EQ(device_.caps().UsagePage, 0xFF1C);
  EXPECT_EQ(device_.caps().Usage, 0x92);
  // Report lengths include the id byte, so 64 means the id and 63 data bytes.
  EXPECT_EQ(device_.caps().InputReportByteLength, 64);
  EXPECT_EQ(device_.caps().OutputReportByteLength, 64);
  EXPECT_EQ(device_.caps().NumberInputValueCaps, 1);
  EXPECT_EQ(device_.devicePath(), path);
  // Open sizes this buffer to one whole input report.
  EXPECT_EQ(device_.inputReportBuffer().size(), 64u);
}

TEST_F(HidDeviceTest, SecondOpenClosesTheFirstAndAFailedOpenLeavesItClosed) {
  const auto command = AddCommandInterface();
  const auto keyboard = fake_->Add(0x0C45, 0x7672, keysmith::test::kBootKeyboardDescriptor);
  const auto broken = fake_->Add(0x0C45, 0x7672, {0x05});
  ASSERT_TRUE(device_.Open(command, true, true, true, false));
  ASSERT_TRUE(device_.Open(keyboard, true, false, true, false));
  EXPECT_EQ(fake_->LiveChannels(), 1);
  EXPECT_EQ(device_.caps().UsagePage, 0x01);
  // Eight data bytes and the leading id byte, which is counted even though this descriptor uses no
  // ids.
  EXPECT_EQ(device_.caps().InputReportByteLength, 9);

  // Four ways to fail: an interface that was not added, a descriptor that ends in the middle of an
  // item, a path no backend takes, and a second collection on an interface that has just one.
  for (const std::string& bad : {std::string("fake:99?vid_0c45&pid_7672"), broken,
                                 std::string("nobody-claims-this"), command + "&col02"}) {
    SCOPED_TRACE(bad);
    // Opened properly in each round, so that the failing Open has something to close.
    ASSERT_TRUE(device_.Open(command, true, true, true, false));
    EXPECT_FALSE(device_.Open(bad, true, true, true, false));
    EXPECT_FALSE(device_.IsOpen());
    EXPECT_EQ(fake_->LiveChannels(), 0);
    // Nothing of the earlier interface may linger: capabilities and items are reset along with the
    // channel.
    EXPECT_EQ(device_.caps().UsagePage, 0);
    EXPECT_TRUE(device_.inputDataItems().empty());
    std::vector<uint8_t> buffer(64);
    // A marker: even a read that fails at once has to set the count to 0.
    uint32_t bytes = 99;
    EXPECT_FALSE(device_.ReadReport(buffer, &bytes, 0));
    EXPECT_EQ(bytes, 0u);
  }
}

TEST_F(HidDeviceTest, PathsLongerThan259CharactersAreNotOpened) {
  const auto path = AddCommandInterface();
  // Padded to exactly 259 characters, the longest path that is passed on.
  std::string at259 = path + std::string(259 - path.size(), 'x');
  std::string at260 = at259 + "x";
  device_.Open(at259, true, true, true, false);
  EXPECT_EQ(fake_->Opens().size(), 1u);  // passed on to the backend (which knows no such path)
  // The count of opens stays at 1, so the longer path was turned down before the backend was
  // asked.
  EXPECT_FALSE(device_.Open(at260, true, true, true, false));
  EXPECT_EQ(fake_->Opens().size(), 1u);
  // Read as a C string this path would end at the zero byte and name the valid interface, so a
  // path with a zero inside is refused as a whole.
  EXPECT_FALSE(device_.Open(path + std::string(1, '\0') + "x", true, true, true, false));
  EXPECT_EQ(fake_->Opens().size(), 1u);
}

// The read ends because its time-out ran out (no input came), and the channel was given that
// time-out, not a shorter one.
TEST_F(HidDeviceTest, ReadTimesOutWithNoBytes) {
  const auto path = AddCommandInterface();
  ASSERT_TRUE(device_.Open(path, true, true, true, false));
  std::vector<uint8_t> buffer(64);
  // Must be overwritten with 0, or a caller would take the old value for received bytes.
  uint32_t bytes = 1234;
  EXPECT_FALSE(device_.ReadReport(buffer, &bytes, 300));
  EXPECT_EQ(bytes, 0u);
  const auto transfers = fake_->Transfers(path);
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_TRUE(transfers[0].isRead);
  EXPECT_EQ(transfers[0].timeoutMs, 300);
  EXPECT_EQ(transfers[0].status, keysmith::platform::IoStatus::timeout);
}

TEST_F(HidDeviceTest, ReadsDeliverWholeReportsOfThisCollection) {
  const auto path = AddCommandInterface();
  ASSERT_TRUE(device_.Open(path, true, true, true, false));
  // Filled with 0xEE so that leftover bytes can be told from zeros written by the read.
  std::vector<uint8_t> buffer(64, 0xEE);
  uint32_t bytes = 0;
  // A report of an id this collection does not own is passed over.
  fake_->QueueInput(path, CommandReport(5, 0x55));
  fake_->QueueInput(path, CommandReport(4, 0x44));
  // One call passes over the report with id 5 and goes on waiting for the next; the caller does
  // not see the foreign report.
  ASSERT_TRUE(device_.ReadReport(buffer, &bytes, 1000));
  EXPECT_EQ(bytes, 64u);
  EXPECT_EQ(buffer, CommandReport(4, 0x44));
  // A short report is padded with zeros to the report length, as Windows delivers it.
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  fake_->QueueInput(path, {4, 0x01, 0x02});
  ASSERT_TRUE(device_.ReadReport(buffer, &bytes, 1000));
  EXPECT_EQ(bytes, 64u);
  std::vector<uint8_t> padded(64, 0);
  padded[0] = 4, padded[1] = 1, padded[2] = 2;
  EXPECT_EQ(buffer, padded);
  // A buffer shorter than one report is refused.
  std::vector<uint8_t> small(63);
  // A matching report is queued, so the failure below comes from the buffer size and not from
  // missing input.
  fake_->QueueInput(path, CommandReport(4, 0x44));
  EXPECT_FALSE(device_.ReadReport(small, &bytes, 0));
  EXPECT_EQ(bytes, 0u);

  // Without report ids the data arrive without an id byte; the report gets the 0 Windows puts first.
  const auto keyboard = fake_->Add(0x046D, 0xC31C, keysmith::test::kBootKeyboardDescriptor);
  ASSERT_TRUE(device_.Open(keyboard, true, false, true, false));
  // Eight bytes from the interface become nine for the caller, with each data byte one place
  // further on.
  fake_->QueueInput(keyboard, {0x02, 0x00, 0x04, 0, 0, 0, 0, 0});
  std::vector<uint8_t> keys(9, 0xEE);
  ASSERT_TRUE(device_.ReadReport(keys, &bytes, 1000));
  EXPECT_EQ(bytes, 9u);
  EXPECT_EQ(keys, (std::vector<uint8_t>{0x00, 0x02, 0x00, 0x04, 0, 0, 0, 0, 0}));
}

TEST_F(HidDeviceTest, WriteSendsExactlyOneOutputReport) {
  const auto path = AddCommandInterface();
  ASSERT_TRUE(device_.Open(path, true, true, true, false));
  uint32_t bytes = 0;
  ASSERT_TRUE(device_.WriteReport(CommandReport(4, 0x11), &bytes, 300));
  EXPECT_EQ(bytes, 64u);
  // Nothing is padded or cut at this level: each length other than 64 fails, and the byte count is
  // set to 0.
  for (size_t wrong : {0u, 63u, 65u}) {
    std::vector<uint8_t> report(wrong, 4);
    bytes = 7;
    EXPECT_FALSE(device_.WriteReport(report, &bytes, 300));
    EXPECT_EQ(bytes, 0u);
  }
  // Only the first report got through to the interface; the refused ones left no trace.
  EXPECT_EQ(fake_->Written(path), (std::vector<std::vector<uint8_t>>{CommandReport(4, 0x11)}));
  fake_->Remove(path);
  EXPECT_FALSE(device_.WriteReport(CommandReport(4, 0x11), &bytes, 300));
}

TEST_F(HidDeviceTest, AVanishedInterfaceFailsAWaitingRead) {
  const auto path = AddCommandInterface();
  ASSERT_TRUE(device_.Open(path, true, true, true, false));
  // The byte count is optional, so null is passed here.
  auto reader = std::async(std::launch::async, [&] {
    std::vector<uint8_t> buffer(64);
    return device_.ReadReport(buffer, nullptr, kInfinite);
  });
  // Without this wait the interface could vanish before the read begins, which would test
  // something else.
  ASSERT_TRUE(fake_->WaitForWaitingTransfers(path, 1));
  fake_->Remove(path);
  // Checked before get(), which would block for good if the read did not end.
  ASSERT_EQ(reader.wait_for(kGuard), std::future_status::ready);
  EXPECT_FALSE(reader.get());
  const auto transfers = fake_->Transfers(path);
  ASSERT_EQ(transfers.size(), 1u);
  // A lost interface ends the transfer as failed, whereas a Close from the program's own side ends
  // it as aborted.
  EXPECT_EQ(transfers[0].status, keysmith::platform::IoStatus::failed);
}

// Close, Open and destruction from another thread end a transfer that waits without a time-out:
// both transfers were waiting when the cut came and end as aborted; the interface is released
// once the transfer has returned.
TEST_F(HidDeviceTest, CloseOpenAndDestroyFromAnotherThreadEndWaitingTransfers) {
  const auto path = AddCommandInterface();
  const auto other = fake_->Add(0x0C45, 0x7672, keysmith::test::kBootKeyboardDescriptor);
  enum class Ender { close, open, destroy };
  for (Ender ender : {Ender::close, Ender::open, Ender::destroy}) {
    SCOPED_TRACE(static_cast<int>(ender));
    auto owner = std::make_unique<HidDevice>();
    HidDevice* device = owner.get();  // the transfer threads never touch `owner` itself
    ASSERT_TRUE(device->Open(path, true, true, true, false));
    // A write would otherwise finish at once; stalled, it waits just as the read does.
    fake_->StallWrites(path, true);
    // 99 shows whether the thread stored its count, and the 77 inside each thread whether the call
    // set it to 0.
    std::atomic<uint32_t> readBytes{99}, writeBytes{99};
    auto reader = std::async(std::launch::async, [&] {
      std::vector<uint8_t> buffer(64);
      uint32_t n = 77;
      bool ok = device->ReadReport(buffer, &n, kInfinite);
      readBytes = n;
      return ok;
    });
    auto writer = std::async(std::launch::async, [&] {
      uint32_t n = 77;
      bool ok = device->WriteReport(CommandReport(4, 1), &n, kInfinite);
      writeBytes = n;
      return ok;
    });
    // Both transfers have to be waiting before the cut, or one of them could start on a closed
    // device.
    ASSERT_TRUE(fake_->WaitForWaitingTransfers(path, 2));
    if (ender == Ender::close) device->Close();
    if (ender == Ender::open) {
      EXPECT_TRUE(device->Open(other, true, false, true, false));
    }
    // Both threads are still inside methods of the object, so the destructor has to end their
    // transfers and wait for them to leave before the memory goes.
    if (ender == Ender::destroy) owner.reset();
    ASSERT_EQ(reader.wait_for(kGuard), std::future_status::ready);
    ASSERT_EQ(writer.wait_for(kGuard), std::future_status::ready);
    EXPECT_FALSE(reader.get());
    EXPECT_FALSE(writer.get());
    const auto transfers = fake_->Transfers(path);
    // The fake keeps the transfers of earlier rounds on this path, so the totals are 2, 4 and 6
    // and the last two belong to this round.
    ASSERT_EQ(transfers.size(), 2u * (static_cast<size_t>(ender) + 1));
    for (size_t i = transfers.size() - 2; i < transfers.size(); ++i) {
      EXPECT_EQ(transfers[i].status, keysmith::platform::IoStatus::aborted);
      // kInfinite reaches the channel as a negative time-out.
      EXPECT_LT(transfers[i].timeoutMs, 0);
    }
    EXPECT_EQ(readBytes.load(), 0u);
    EXPECT_EQ(writeBytes.load(), 0u);
    // Only the round that opened the other interface ends with a live channel; the first
    // interface's channel is gone in all three.
    EXPECT_EQ(fake_->LiveChannels(), ender == Ender::open ? 1 : 0);
    fake_->StallWrites(path, false);
  }
}

// A range of value usages is split into one item per usage, while a range of buttons stays one
// item with a list of usages.
TEST_F(HidDeviceTest, ItemsAreBuiltFromTheCapabilities) {
  const std::vector<uint8_t> rangeValues = {
      0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02,  // vendor page, report 2
      0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x26, 0xFF, 0x00,   // usages 1..3, 0..255
      0x75, 0x08, 0x95, 0x03, 0x81, 0x02, 0xC0,               // 3 x 8 bits
  };
  ASSERT_TRUE(device_.Open(fake_->Add(1, 2, rangeValues), true, false, true, false));
  auto items = device_.inputDataItems();
  ASSERT_EQ(items.size(), 3u);
  for (uint16_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(items[i].isButtonData);
    EXPECT_EQ(items[i].usage, i + 1);
    EXPECT_EQ(items[i].reportId, 2u);
    EXPECT_EQ(items[i].usagePage, 0xFF00);
    EXPECT_EQ(items[i].status, kHidpStatusSuccess);
    EXPECT_FALSE(items[i].isDataSet);
  }
  // Byte 0 is the report id, so the values start at byte 1 and go to the three items in order.
  EXPECT_TRUE(device_.UnpackInputReport(std::vector<uint8_t>{2, 10, 20, 30}));
  items = device_.inputDataItems();
  EXPECT_EQ(items[0].value, 10u);
  EXPECT_EQ(items[2].value, 30u);
  EXPECT_EQ(items[2].scaledValue, 30);

  // Opening another interface rebuilds the items, so they have to be fetched again.
  ASSERT_TRUE(device_.Open(fake_->Add(1, 3, keysmith::test::kBootKeyboardDescriptor), true, false, true, false));
  items = device_.inputDataItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].isButtonData);
  EXPECT_EQ(items[0].usageMin, 0xE0u);
  EXPECT_EQ(items[0].usageMax, 0xE7u);
  EXPECT_EQ(items[1].usageMin, 0x00u);
  EXPECT_EQ(items[1].usageMax, 0x65u);
  for (const auto& item : items) {
    // The list length is the most usages a report can hold on this page, 8 modifier bits and 6 key
    // slots. Both items get it, although each covers only part of the page.
    EXPECT_EQ(item.maxUsageCount, 14u);
    EXPECT_EQ(item.usages, std::vector<uint16_t>(14, 0));
  }
}

TEST_F(HidDeviceTest, UnpackFillsButtonListsEndedWithZero) {
  ASSERT_TRUE(device_.Open(fake_->Add(1, 3, keysmith::test::kBootKeyboardDescriptor), true, false, true, false));
  // Left Shift and keys A, B: each item keeps only the usages of its own range.
  ASSERT_TRUE(device_.UnpackInputReport(std::vector<uint8_t>{0, 0x02, 0, 0x04, 0x05, 0, 0, 0, 0}));
  auto items = device_.inputDataItems();
  // Bit 1 of the modifier byte stands for the second usage of the range, 0xE0 + 1.
  EXPECT_EQ(items[0].usages[0], 0xE1);
  EXPECT_EQ(items[0].usages[1], 0);
  EXPECT_EQ(items[1].usages[0], 0x04);
  EXPECT_EQ(items[1].usages[1], 0x05);
  EXPECT_EQ(items[1].usages[2], 0);
  EXPECT_TRUE(items[0].isDataSet);
  EXPECT_EQ(items[0].status, kHidpStatusSuccess);
  // Nothing pressed: the first usage is 0 again.
  ASSERT_TRUE(device_.UnpackInputReport(std::vector<uint8_t>(9, 0)));
  EXPECT_EQ(device_.inputDataItems()[0].usages, std::vector<uint16_t>(14, 0));
  EXPECT_EQ(device_.inputDataItems()[1].usages, std::vector<uint16_t>(14, 0));
  // All fourteen usages present: the list is full, without a terminating 0.
  ASSERT_TRUE(device_.UnpackInputReport(std::vector<uint8_t>{0, 0xFF, 0, 4, 5, 6, 7, 8, 9}));
  // 0xFF sets all eight modifier bits, so index 7 holds the last usage of the range. The six key
  // slots fill the other list up to index 5.
  EXPECT_EQ(device_.inputDataItems()[0].usages[7], 0xE7);
  EXPECT_EQ(device_.inputDataItems()[1].usages[5], 9);
}

TEST_F(HidDeviceTest, UnpackOfTheConsumerCollectionOfASharedInterface) {
  const auto path = fake_->Add(0x0C45, 0x7672, keysmith::test::kSystemAndConsumerDescriptor);
  // The suffix picks the second top-level collection of the interface, and capabilities and items
  // then describe that one alone.
  ASSERT_TRUE(device_.Open(path + "&col02", true, false, true, false));
  EXPECT_EQ(device_.caps().UsagePage, 0x0C);
  EXPECT_EQ(device_.caps().Usage, 0x01);
  ASSERT_EQ(device_.inputDataItems().size(), 1u);
  // The report has two slots of 16 bits each, five bytes with the id.
  EXPECT_EQ(device_.inputDataItems()[0].maxUsageCount, 2u);

  // Each slot is stored low byte first, so 0x01, 0x04 is usage 0x0401. An empty slot is not
  // listed.
  ASSERT_TRUE(device_.UnpackInputReport(std::vector<uint8_t>{3, 0x01, 0x04, 0, 0}));
  EXPECT_EQ(device_.inputDataItems()[0].usages, (std::vector<uint16_t>{0x0401, 0}));
  // A report whose id matches no item changes nothing.
  const HidDataItem before = device_.inputDataItems()[0];
  // Id 2 is not in this collection. That is no error, so the result is true and the items keep
  // what the last matching report gave them.
  EXPECT_TRUE(device_.UnpackInputReport(std::vector<uint8_t>{2, 0x11, 0x18, 0, 0}));
  const HidDataItem& after = device_.inputDataItems()[0];
  EXPECT_EQ(after.usages, before.usages);
  EXPECT_EQ(after.status, before.status);
  EXPECT_EQ(after.isDataSet, before.isDataSet);
  EXPECT_TRUE(device_.UnpackInputReport({}));
  // A report too short for the collection's fields is not read past its end.
  EXPECT_TRUE(device_.UnpackInputReport(std::vector<uint8_t>{3, 0x11}));
  // The report ends in the middle of the first slot. For a button item the error is kept in its
  // status and the unpack still returns true, and the usage 0x0401 from before is cleared.
  EXPECT_EQ(device_.inputDataItems()[0].status, keysmith::platform::kHidpStatusInvalidReportLength);
  EXPECT_EQ(device_.inputDataItems()[0].usages[0], 0);
}

TEST_F(HidDeviceTest, UnpackValuesStopsOnlyWhenAValueCannotBeRead) {
  ASSERT_TRUE(device_.Open(fake_->Add(2, 2, keysmith::test::kMouseDescriptor), true, false, true, false));
  auto items = device_.inputDataItems();
  ASSERT_EQ(items.size(), 4u);  // buttons, X, Y, Wheel
  // X -2, Y 16, wheel -128 (outside -127..127: its scaled value cannot be given).
  EXPECT_TRUE(device_.UnpackInputReport(std::vector<uint8_t>{0, 0x01, 0xFE, 0x10, 0x80}));
  items = device_.inputDataItems();
  EXPECT_EQ(items[0].usages[0], 1);
  // `value` holds the raw bits and `scaledValue` the signed number: 0xFE is 254 or, as a signed
  // byte, -2.
  EXPECT_EQ(items[1].value, 0xFEu);
  EXPECT_EQ(items[1].scaledValue, -2);
  EXPECT_EQ(items[2].scaledValue, 16);
  EXPECT_EQ(items[3].value, 0x80u);
  // Being out of range does not end the unpack. The raw value is valid and the item counts as set,
  // so check the status before using scaledValue.
  EXPECT_EQ(items[3].status, keysmith::platform::kHidpStatusValueOutOfRange);
  EXPECT_TRUE(items[3].isDataSet);
  // Too short to hold the values: the unpack stops with false at the first value.
  EXPECT_FALSE(device_.UnpackInputReport(std::vector<uint8_t>{0, 0x01}));
  // The report holds the id and the buttons but nothing for X. Items after the failing one are not
  // reached, so on false their contents must not be taken as new.
  EXPECT_EQ(device_.inputDataItems()[1].status, keysmith::platform::kHidpStatusInvalidReportLength);
}

// The backend is registered twice and removed once, when `scoped` goes out of scope. If the second
// registration counted, its path would be listed twice and an entry would be left over after the
// block.
TEST(HidBackendRegistry, RegistersOnceAndUnregisters) {
  auto fake = std::make_shared<FakeHidBackend>("registry-test:");
  const auto path = fake->Add(1, 1, keysmith::test::kBootKeyboardDescriptor);
  HidDevice device;
  {
    keysmith::platform::RegisterHidBackend(fake);
    ScopedBackend scoped(fake);  // registering again adds nothing
    ASSERT_TRUE(device.RefreshPathList());
    EXPECT_EQ(AllPaths(device), std::vector<std::string>{path});
  }
  ASSERT_TRUE(device.RefreshPathList());
  EXPECT_EQ(device.pathCount(), 0u);
  // A path from an unregistered backend can no longer be opened, even though the fake itself still
  // exists.
  EXPECT_FALSE(device.Open(path, true, false, true, false));
}
