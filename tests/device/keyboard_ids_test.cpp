#include "device/keyboard_ids.h"

#include <gtest/gtest.h>

#include <string>

using namespace keysmith::device;

namespace {

struct PathCase {
  const char* path;
  uint16_t vendorId;
  uint16_t productId;
  bool passes;
};

const PathCase kPathCases[] = {
    // Windows interface paths, lower case and capitals.
    {R"(\\?\hid#vid_0c45&pid_7672&mi_01#7&1a2b&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})",
     0x0C45, 0x7672, true},
    {R"(\\?\HID#VID_0C45&PID_7672&MI_02#7&1A2B&0&0000#{4D1E55B2-F16F-11CF-88CB-001111000030})",
     0x0C45, 0x7672, true},
    {R"(\\?\hid#vid_320f&pid_505b&mi_01#8&0&0000)", 0x320F, 0x505B, true},
    // The form our hidraw enumeration hands out.
    {"/dev/hidraw3?vid_0c45&pid_7672", 0x0C45, 0x7672, true},
    {"/dev/hidraw0?vid_046d&pid_c52b", 0x046D, 0xC52B, false},
    // Pairs must match as pairs.
    {"/dev/hidraw1?vid_0c45&pid_505b", 0x0C45, 0x505B, false},
    // No "pid_": the product id reads as 0.
    {"/dev/hidraw3?vid_0c45", 0x0C45, 0, false},
    {"", 0, 0, false},
    // A tag followed by no hex digit reads as 0.
    {"vid_&pid_7672", 0, 0x7672, false},
    // Only the low 16 bits count.
    {"vid_10c45&pid_ffff7672", 0x0C45, 0x7672, true},
    // Reading stops at the first non-hex character; scanf's blanks, sign and 0x are accepted.
    {"vid_0c45zz&pid_7672#", 0x0C45, 0x7672, true},
    {"vid_ 0x0c45&pid_+7672", 0x0C45, 0x7672, true},
    {"vid_0xg&pid_7672", 0, 0x7672, false},
    {"vid_-f3bb&pid_7672", 0x0C45, 0x7672, true},
    // The first "vid_" counts.
    {"vid_1234&pid_7672&vid_0c45", 0x1234, 0x7672, false},
};

}  // namespace

TEST(KeyboardIds, PathPreFilterReadsIdsLikeScanfHex) {
  for (const auto& c : kPathCases) {
    SCOPED_TRACE(c.path);
    KeyboardIds ids = IdsInPath(c.path);
    EXPECT_EQ(ids.vendorId, c.vendorId);
    EXPECT_EQ(ids.productId, c.productId);
    EXPECT_EQ(PathPassesPreFilter(c.path), c.passes);
  }
}

TEST(KeyboardIds, VariantsAndInterfaceRoles) {
  EXPECT_EQ(VariantOf(0x0C45, 0x7672), KeyboardVariant::first);
  EXPECT_EQ(VariantOf(0x320F, 0x505B), KeyboardVariant::second);
  EXPECT_FALSE(VariantOf(0x0C45, 0x505B).has_value());
  EXPECT_FALSE(VariantOf(0, 0).has_value());

  EXPECT_TRUE(IsCommandInterface(0x0C45, 0x7672, 0xFF1C, 0x92));
  EXPECT_TRUE(IsCommandInterface(0x320F, 0x505B, 0xFF1C, 0x92));
  EXPECT_FALSE(IsCommandInterface(0x0C45, 0x7672, 0x000C, 0x01));
  EXPECT_FALSE(IsCommandInterface(0x0C45, 0x7672, 0xFF1C, 0x01));
  EXPECT_FALSE(IsCommandInterface(0x1234, 0x7672, 0xFF1C, 0x92));
  EXPECT_TRUE(IsNotificationInterface(0x320F, 0x505B, 0x000C, 0x01));
  EXPECT_FALSE(IsNotificationInterface(0x320F, 0x505B, 0x0001, 0x06));  // its boot keyboard
  EXPECT_FALSE(IsNotificationInterface(0x320F, 0x505C, 0x000C, 0x01));
}
