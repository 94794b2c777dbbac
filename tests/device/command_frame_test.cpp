// Frame layout and checksum, independent of any keyboard.
#include "device/command_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace keysmith::device {
namespace {

TEST(CommandFrame, ChecksumSumsBytes3To63IntoBytes1And2) {
  const struct {
    const char* name;
    CommandCode code;
    uint8_t length;
    uint16_t offset;
    std::vector<uint8_t> payload;
    uint16_t checksum;
  } cases[] = {
      {"no payload", CommandCode::beginTransfer, 0, 0, {}, 0x0001},
      {"length counts", CommandCode::readDeviceState, 44, 0, {}, 0x002F},
      {"offset bytes count", CommandCode::readKeyTable, 56, 0x01F8, {}, 7 + 56 + 0xF8 + 0x01},
      {"above 255 fills byte 2", CommandCode::writeParameters, 56, 0, std::vector<uint8_t>(56, 0xFF),
       0x3806},
  };
  for (const auto& c : cases) {
    CommandFrame f(c.code, c.length, c.offset);
    f.SetPayload(c.payload);
    // Sealing comes after the payload is set, because the checksum covers the payload bytes.
    f.Seal();
    EXPECT_EQ(f.bytes()[0], 4) << c.name;
    EXPECT_EQ(f.bytes()[1], c.checksum & 0xFF) << c.name;
    EXPECT_EQ(f.bytes()[2], c.checksum >> 8) << c.name;
    const FrameFields fields = ParseFrame(f.bytes());
    EXPECT_EQ(fields.checksum, c.checksum) << c.name;
    EXPECT_EQ(fields.offset, c.offset) << c.name;
  }
}

TEST(CommandFrame, IdAndChecksumBytesAreNotSummed) {
  FrameBytes bytes{};
  bytes.fill(0xFF);
  // Of the 64 bytes the first three are left out, so 61 remain.
  EXPECT_EQ(FrameChecksum(bytes), 61 * 255);
}

TEST(CommandFrame, PayloadIsCutAt56Bytes) {
  CommandFrame f(CommandCode::writeMacroImage, 56, 0);
  std::vector<uint8_t> big(100, 0x11);
  f.SetPayload(big);
  f.Seal();
  EXPECT_EQ(f.bytes()[63], 0x11);
  // Bytes 8 to 63 take 56 of the 100 bytes offered; the sum 10 + 56 + 952 = 1018 shows that the
  // other 44 do not count.
  EXPECT_EQ(FrameChecksum(f.bytes()), 10 + 56 + 56 * 0x11);
}

TEST(DeviceStateBlock, Accessors) {
  DeviceStateBlock b;
  b.bytes[10] = 2;
  b.bytes[11] = 32;
  b.bytes[12] = 20;
  b.bytes[43] = 7;
  EXPECT_EQ(b.activeProfile(), 2);
  // The 32 in byte 11 reads as 4096 bytes, a factor of 128.
  EXPECT_EQ(b.macroCapacityBytes(), 4096u);
  EXPECT_EQ(b.effectSlots().front(), 20);
  EXPECT_EQ(b.effectSlots().back(), 7);
}

}  // namespace
}  // namespace keysmith::device
