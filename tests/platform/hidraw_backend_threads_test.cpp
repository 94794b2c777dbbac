// The hidraw backend against a fake sysfs tree and a FIFO standing in for the /dev node.
#include "platform/hidraw_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/fake_hidraw_tree.h"
#include "support/hid_descriptors.h"

using namespace keysmith::platform;

namespace {

// The node and collection are compared only for valid paths; the zeros in refused rows are just
// filler.
struct PathCase {
  const char* path;
  bool valid;
  unsigned node;
  // Counted from 1, and 1 as well when the path has no col part.
  unsigned collection;
};

// The refused rows each stray from the accepted form in one way: no number, a leading zero, six
// digits, text after the number, vid without pid, an id of three digits, a character too many, or
// collection 0. Upper and lower case are both accepted in the id part.
const PathCase kPathCases[] = {
    {"/dev/hidraw3", true, 3, 1},
    {"/dev/hidraw3?vid_0c45&pid_7672", true, 3, 1},
    {"/dev/hidraw12?VID_0C45&PID_7672&col02", true, 12, 2},
    {"/dev/hidraw0?vid_320f&pid_505b&col10", true, 0, 10},
    {"/dev/hidraw", false, 0, 0},
    {"/dev/hidraw03", false, 0, 0},
    {"/dev/hidraw123456", false, 0, 0},
    {"/dev/hidraw3/../../etc/passwd", false, 0, 0},
    {"/dev/hidraw3?vid_0c45", false, 0, 0},
    {"/dev/hidraw3?vid_c45&pid_7672", false, 0, 0},
    {"/dev/hidraw3?vid_0c45&pid_7672x", false, 0, 0},
    {"/dev/hidraw3?vid_0c45&pid_7672&col00", false, 0, 0},
    {"/dev/sda", false, 0, 0},
    {"/etc/passwd?/dev/hidraw3", false, 0, 0},
    {R"(\\?\hid#vid_0c45&pid_7672#1)", false, 0, 0},
};

// gtest makes a new fixture object for every test, so each one starts with its own tree and nodes
// do not carry over.
class FakeHidraw : public ::testing::Test {
 protected:
  // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
  // without the node.
  void AddNode(unsigned n, const char* hidId, const std::vector<uint8_t>& descriptor) {
    ASSERT_TRUE(tree_.AddNode(n, hidId, descriptor));
  }
  // Both folders come from the fake tree, which is why expected paths are built with Dev() and not
  // with /dev.
  HidrawBackend Backend() { return HidrawBackend(tree_.SysClassDir(), tree_.DevDir()); }
  std::string Dev() { return tree_.DevDir(); }

  keysmith::test::FakeHidrawTree tree_;
};

}  // namespace

TEST(HidrawPath, OnlyTheNodeFormIsAccepted) {
  for (const auto& c : kPathCases) {
    SCOPED_TRACE(c.path);
    auto p = ParseHidrawPath(c.path);
    ASSERT_EQ(p.has_value(), c.valid);
    // A refused path has no value to look into; the ASSERT above has already confirmed that this
    // was expected.
    if (!p) continue;
    EXPECT_EQ(p->node, c.node);
    EXPECT_EQ(p->collection, c.collection);
  }
  // The last two arguments decide the col part: collection 1 of 1 gets none, collection 2 of 3
  // gets col02.
  EXPECT_EQ(MakeHidrawPath("/dev", 3, 0x0C45, 0x7672, 1, 1), "/dev/hidraw3?vid_0c45&pid_7672");
  EXPECT_EQ(MakeHidrawPath("/dev", 7, 0x320F, 0x505B, 2, 3), "/dev/hidraw7?vid_320f&pid_505b&col02");
}

TEST(HidrawPath, UeventIdentity) {
  // HID_ID holds three hex fields split by colons, and the last two are the vendor and product.
  // Their eight digits come down to 16-bit ids: 00000C45 becomes 0x0C45.
  auto id = IdentityFromUevent("DRIVER=hid-generic\nHID_ID=0003:00000C45:00007672\nHID_NAME=x\n");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->vendorId, 0x0C45);
  EXPECT_EQ(id->productId, 0x7672);
  EXPECT_FALSE(IdentityFromUevent("HID_NAME=x\n"));
  EXPECT_FALSE(IdentityFromUevent("HID_ID=0003:00000C45\n"));
  EXPECT_FALSE(IdentityFromUevent("HID_ID=0003:zz:00007672\n"));
}

// Nodes are added as 10, 2, 3 and must come back as 2, 3, 10. Sorting the names as text would put
// hidraw10 first.
TEST_F(FakeHidraw, ListsOnePathPerTopLevelCollectionInNodeOrder) {
  AddNode(10, "0003:0000320F:0000505B", keysmith::test::kVendorCommandDescriptor);
  AddNode(2, "0003:00000C45:00007672", keysmith::test::kSystemAndConsumerDescriptor);
  AddNode(3, "0003:0000046D:0000C52B", {0x05});  // broken descriptor: still listed once
  auto backend = Backend();
  std::vector<std::string> paths;
  backend.listPaths(paths);
  const std::string d = Dev();
  // Only the node with two collections gets col parts. Node 3 has a descriptor that cannot be
  // parsed and is listed like a node with a single collection.
  EXPECT_EQ(paths, (std::vector<std::string>{d + "/hidraw2?vid_0c45&pid_7672&col01",
                                              d + "/hidraw2?vid_0c45&pid_7672&col02",
                                              d + "/hidraw3?vid_046d&pid_c52b",
                                              d + "/hidraw10?vid_320f&pid_505b"}));
  for (const auto& p : paths) EXPECT_TRUE(backend.claims(p));
  EXPECT_FALSE(backend.claims("/dev/hidraw2"));  // another /dev than this backend's
}

TEST_F(FakeHidraw, OpenChecksIdsAndReadsIdentityAndDescriptor) {
  AddNode(4, "0003:00000C45:00007672", keysmith::test::kVendorCommandDescriptor);
  auto backend = Backend();
  const std::string path = Dev() + "/hidraw4?vid_0c45&pid_7672";
  // A FIFO opened for writing alone needs a reader.
  const int reader = ::open(tree_.Node(4).c_str(), O_RDONLY | O_NONBLOCK);
  // The reader must stay open until the loop below is done. Without one, a write-only open of a
  // FIFO blocks, or fails if it is non-blocking.
  ASSERT_GE(reader, 0);
  // Identity and descriptor must be there for every mix of access, even with neither read nor
  // write.
  for (auto [r, w] : {std::pair{true, true}, {true, false}, {false, true}, {false, false}}) {
    auto ch = backend.open(path, r, w, false);
    ASSERT_TRUE(ch) << r << w;
    EXPECT_EQ(ch->identity().vendorId, 0x0C45);
    EXPECT_EQ(ch->reportDescriptor(), keysmith::test::kVendorCommandDescriptor);
  }
  ::close(reader);
  // The node now belongs to another device than the path names.
  EXPECT_FALSE(backend.open(Dev() + "/hidraw4?vid_320f&pid_505b", true, true, false));
  EXPECT_FALSE(backend.open(Dev() + "/hidraw5", true, false, false));  // no such node
  EXPECT_FALSE(backend.open(Dev() + "/hidraw4/../hidraw4", true, false, false));
  // Without read or write access no file is opened, but a vanished node is noticed.
  auto presence = backend.open(path, false, false, false);
  ASSERT_TRUE(presence);
  AbortEvent abort;
  std::vector<uint8_t> buffer(64);
  // A channel opened without read access reports a failure at once, not a timeout.
  EXPECT_EQ(presence->read(buffer, 0, abort).status, IoStatus::failed);
  tree_.RemoveSysfsEntry(4);
  // The same path opened a moment ago; with the sysfs entry gone it no longer does.
  EXPECT_FALSE(backend.open(path, false, false, false));
}

TEST_F(FakeHidraw, ReadWaitsTimesOutAndIsAborted) {
  AddNode(1, "0003:00000C45:00007672", keysmith::test::kVendorCommandDescriptor);
  auto backend = Backend();
  // The FIFO is opened for both reading and writing, so what the channel writes further down comes
  // back to its own reads. The path names no ids.
  auto ch = backend.open(Dev() + "/hidraw1", true, true, false);
  ASSERT_TRUE(ch);
  AbortEvent abort;
  std::vector<uint8_t> buffer(64, 0xEE);

  auto start = std::chrono::steady_clock::now();
  IoResult r = ch->read(buffer, 100, abort);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.status, IoStatus::timeout);
  EXPECT_EQ(r.bytes, 0u);
  // The lower bound leaves 5 ms for timer rounding, the upper one is wide so that a busy machine
  // does not fail the test.
  EXPECT_GE(waited, std::chrono::milliseconds(95));
  EXPECT_LT(waited, std::chrono::seconds(2));

  // The signal comes while the main thread sits in a read without time limit, so a read that
  // ignored it would hang the test.
  std::thread aborter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    abort.Signal();
  });
  start = std::chrono::steady_clock::now();
  r = ch->read(buffer, kInfiniteTimeout, abort);
  aborter.join();
  EXPECT_EQ(r.status, IoStatus::aborted);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // The read that was aborted resets the event. If it stayed signalled, the next read would end as
  // aborted too.
  EXPECT_FALSE(abort.IsSignalled());  // consumed

  // A report waiting and an abort signalled: the abort wins and the report stays for the next read.
  const std::vector<uint8_t> report = {4, 1, 2, 3};
  ASSERT_EQ(ch->write(report, 100, abort).status, IoStatus::ok);
  abort.Signal();
  EXPECT_EQ(ch->read(buffer, 100, abort).status, IoStatus::aborted);
  // The abort was used up by the read before, so this one gets the report. It is 4 bytes long in a
  // buffer of 64, and only r.bytes tells where it ends.
  r = ch->read(buffer, 100, abort);
  EXPECT_EQ(r.status, IoStatus::ok);
  ASSERT_EQ(r.bytes, 4u);
  EXPECT_TRUE(std::equal(report.begin(), report.end(), buffer.begin()));
}
