// The emulated keyboard's own side of the protocol, one report at a time.
#include "emu/firmware.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "model/default_key_table.h"

namespace keysmith::emu {
namespace {

using device::CommandCode;
using device::CommandFrame;
using device::FrameBytes;
using device::KeyboardVariant;

// The length field is set apart from the payload's size: a read gives a length and no payload, and
// a write may carry more bytes than it declares. Seal comes last because the checksum has to match
// the finished frame, so a test that wants a damaged request changes bytes after this returns.
FrameBytes Request(CommandCode code, uint8_t length, uint16_t offset,
                   std::vector<uint8_t> payload = {}) {
  CommandFrame f(code, length, offset);
  f.SetPayload(payload);
  f.Seal();
  return f.bytes();
}

// The status is byte 7 and the data starts at byte 8. The reply starts zeroed, so status() reads
// 0, the same as for an accepted request, when nothing was answered; `replied` tells the two
// apart. data() does not check n, which must stay within the 56 payload bytes.
struct Answer {
  bool replied = false;
  FrameBytes reply{};
  uint8_t status() const { return reply[7]; }
  std::vector<uint8_t> data(size_t n) const { return {reply.begin() + 8, reply.begin() + 8 + static_cast<ptrdiff_t>(n)}; }
};

// With `forced` set, the firmware answers with that status instead of its own; left empty, the
// request is judged normally.
Answer Send(Firmware& fw, const FrameBytes& request, std::optional<uint8_t> forced = {}) {
  Answer a;
  a.replied = fw.Handle(request, a.reply, forced);
  return a;
}

TEST(Firmware, FreshKeyboardStateAndTables) {
  Firmware fw;
  const Answer a = Send(fw, Request(CommandCode::readDeviceState, 44, 0));
  ASSERT_TRUE(a.replied);
  EXPECT_EQ(a.status(), kStatusAccepted);
  const auto block = a.data(44);
  EXPECT_EQ(block[10], 0);   // profile 0 active
  EXPECT_EQ(block[11], 32);  // 4 KiB of macro space
  // Bytes 12 to 43 are 32 slots for effect numbers. The 19 expected numbers (19 itself is not
  // among them) are padded with zeros to fill all the slots.
  const std::vector<uint8_t> effects(block.begin() + 12, block.end());
  std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20};
  expected.resize(32, 0);
  EXPECT_EQ(effects, expected);

  // Default table of the first variant: the program's built-in table, with G1 to G9 in nine of
  // the positions it leaves empty; every profile starts with it.
  std::vector<uint8_t> expectedTable(model::kBuiltInDefaultKeyTable.begin(),
                                     model::kBuiltInDefaultKeyTable.begin() + 378);
  const size_t gPositions[] = {6, 7, 14, 15, 22, 23, 30, 31, 39};
  for (size_t g = 0; g < 9; ++g) {
    // A position is a three-byte record, so G9 at position 39 takes bytes 117 to 119 and becomes
    // 06 A2 09. The assertion keeps the loop from overwriting a key that the built-in table might
    // have there.
    const size_t at = 3 * gPositions[g];
    ASSERT_EQ(expectedTable[at], 0) << "built-in position " << gPositions[g] << " is taken";
    expectedTable[at] = 0x06;
    expectedTable[at + 1] = 0xA2;
    expectedTable[at + 2] = static_cast<uint8_t>(g + 1);
  }
  EXPECT_EQ(std::vector<uint8_t>(fw.defaultKeyTable().begin(), fw.defaultKeyTable().end()),
            expectedTable);
  for (int p = 0; p < 3; ++p)
    EXPECT_EQ(std::vector<uint8_t>(fw.keyTable(p).begin(), fw.keyTable(p).end()), expectedTable);
  EXPECT_EQ(fw.macroSpace().size(), 4096u);
  // Only as many bytes as kEmptyMacroImage holds are compared; what follows them in the macro
  // space is not looked at.
  EXPECT_TRUE(std::equal(kEmptyMacroImage.begin(), kEmptyMacroImage.end(), fw.macroSpace().begin()));
}

TEST(Firmware, SecondVariantHas512ByteTablesWith128Keys) {
  Firmware fw(KeyboardVariant::second);
  ASSERT_EQ(fw.defaultKeyTable().size(), 512u);
  ASSERT_EQ(fw.keyTables().size(), 3 * 512u);
  // Every one of the 128 positions names a key; nothing after them.
  for (size_t i = 6; i < 128; ++i) {
    // Positions 0 to 5 are not examined. From 6 on, an empty record passes only in the last two
    // places of each group of eight, such as 14 and 15.
    const uint8_t kind = fw.defaultKeyTable()[3 * i];
    const bool gap = kind == 0 && i % 8 >= 6;  // unused matrix cells, as on the first variant
    EXPECT_TRUE(kind != 0 || gap) << "position " << i;
  }
  // Positions 126 and 127 begin at byte 378, where a first-variant table already ends. The loop
  // above would accept them empty, since 126 % 8 is 6 and 127 % 8 is 7, so they are checked by
  // value here.
  EXPECT_EQ(fw.defaultKeyTable()[3 * 126], 0x03);
  EXPECT_EQ(fw.defaultKeyTable()[3 * 127], 0x03);
  // 128 records of three bytes fill 384 of the 512 bytes; the other 128 must be zero.
  EXPECT_TRUE(std::all_of(fw.defaultKeyTable().begin() + 384, fw.defaultKeyTable().end(),
                          [](uint8_t b) { return b == 0; }));
}

TEST(Firmware, ReplyEchoesRequestAndCarriesChecksum) {
  Firmware fw;
  // Offset 378 is the first byte of profile 1's table, as each first-variant table is 378 bytes
  // long. It is 0x17A, so both offset bytes in the reply are nonzero and a swapped or dropped one
  // would show.
  const Answer a = Send(fw, Request(CommandCode::readKeyTable, 56, 378));
  ASSERT_TRUE(a.replied);
  EXPECT_EQ(a.reply[0], 4);
  EXPECT_EQ(a.reply[3], 7);
  EXPECT_EQ(a.reply[4], 56);
  EXPECT_EQ(a.reply[5], 378 & 0xFF);
  EXPECT_EQ(a.reply[6], 378 >> 8);
  const uint16_t sum = device::FrameChecksum(a.reply);
  EXPECT_EQ(a.reply[1], sum & 0xFF);
  EXPECT_EQ(a.reply[2], sum >> 8);
  EXPECT_EQ(a.data(56), std::vector<uint8_t>(fw.keyTable(1).begin(), fw.keyTable(1).begin() + 56));
}

struct StatusCase {
  const char* name;
  KeyboardVariant variant;
  CommandCode code;
  uint8_t length;
  uint16_t offset;
  uint8_t status;
};

TEST(Firmware, RangesAndRefusals) {
  const auto first = KeyboardVariant::first;
  const auto second = KeyboardVariant::second;
  // An area's end is exclusive: offset plus length may equal its size but not exceed it. For the
  // first variant's key tables, 2 * 378 + 336 + 42 is 1134, exactly three tables, and length 43 is
  // one too many. Parameter reads differ: they need only start inside the 126 bytes, so 56 bytes
  // from 84 are accepted, while a write of 43 from there would end at 127 and is refused.
  const StatusCase cases[] = {
      {"last key-table chunk, first variant", first, CommandCode::readKeyTable, 42, 2 * 378 + 336, 0x00},
      {"past the third key table, first", first, CommandCode::writeKeyTable, 43, 2 * 378 + 336, 0xFF},
      {"last key-table chunk, second variant", second, CommandCode::writeKeyTable, 8, 2 * 512 + 504, 0x00},
      {"past the third key table, second", second, CommandCode::readKeyTable, 9, 2 * 512 + 504, 0xFF},
      {"default table end, first", first, CommandCode::readDefaultKeyTable, 42, 336, 0x00},
      {"default table past end, first", first, CommandCode::readDefaultKeyTable, 43, 336, 0xFF},
      {"length above 56", first, CommandCode::readKeyTable, 57, 0, 0xFF},
      {"device state past 44", first, CommandCode::readDeviceState, 44, 1, 0xFF},
      {"parameter read running past the third block", first, CommandCode::readParameters, 56, 84, 0x00},
      {"parameter read starting outside", first, CommandCode::readParameters, 1, 126, 0xFF},
      {"parameter write past the area", first, CommandCode::writeParameters, 43, 84, 0xFF},
      {"macro space end", first, CommandCode::writeMacroImage, 8, 4088, 0x00},
      {"macro space past end", first, CommandCode::readMacroImage, 9, 4088, 0xFF},
      {"colour area end", first, CommandCode::writeKeyColours, 56, 1536 - 56, 0x00},
      {"colour area past end", first, CommandCode::writeKeyColours, 3, 1534, 0xFF},
      {"unknown command 11", first, static_cast<CommandCode>(11), 0, 0, 0xFF},
      {"unused command 16", first, static_cast<CommandCode>(16), 0, 0, 0xFF},
  };
  for (const auto& c : cases) {
    // A new keyboard for each case keeps an accepted write from affecting the cases after it.
    Firmware fw(c.variant);
    const Answer a = Send(fw, Request(c.code, c.length, c.offset));
    ASSERT_TRUE(a.replied) << c.name;
    EXPECT_EQ(a.status(), c.status) << c.name;
  }
}

TEST(Firmware, ParameterReadPastTheAreaGivesZeros) {
  Firmware fw;
  // The nonzero fill separates stored bytes from padding. The area has 126 bytes, so a read from
  // 84 finds 42 of them and the last 14 of its 56 bytes must be zero.
  std::fill(fw.parameters().begin(), fw.parameters().end(), 0xAB);
  const Answer a = Send(fw, Request(CommandCode::readParameters, 56, 84));
  const auto data = a.data(56);
  EXPECT_TRUE(std::all_of(data.begin(), data.begin() + 42, [](uint8_t b) { return b == 0xAB; }));
  EXPECT_TRUE(std::all_of(data.begin() + 42, data.end(), [](uint8_t b) { return b == 0; }));
}

TEST(Firmware, WritesLandWhereAddressed) {
  Firmware fw;
  std::vector<uint8_t> payload(56);
  // The values 1 to 56 are distinct and nonzero, so a byte stored at the wrong place is noticed.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i + 1);
  // The address is byte 56 of profile 1's table. Twenty bytes end at byte 75, which makes 76 the
  // first one that must keep its default, although the payload goes on.
  ASSERT_EQ(Send(fw, Request(CommandCode::writeKeyTable, 20, 378 + 56, payload)).status(), 0);
  EXPECT_TRUE(std::equal(payload.begin(), payload.begin() + 20, fw.keyTable(1).begin() + 56));
  EXPECT_EQ(fw.keyTable(1)[76], fw.defaultKeyTable()[76]);  // only `length` bytes are taken
  ASSERT_EQ(Send(fw, Request(CommandCode::writeParameters, 3, 42 + 5, payload)).status(), 0);
  EXPECT_EQ(fw.parameters()[47], 1);
  EXPECT_EQ(fw.parameters()[49], 3);
  ASSERT_EQ(Send(fw, Request(CommandCode::writeKeyColours, 3, 704, payload)).status(), 0);
  EXPECT_EQ(fw.keyColours()[704], 1);
  ASSERT_EQ(Send(fw, Request(CommandCode::writeMacroImage, 56, 0, payload)).status(), 0);
  EXPECT_EQ(fw.macroSpace()[55], 56);
}

TEST(Firmware, DeviceStateWriteTakesOnlyTheActiveProfile) {
  Firmware fw;
  std::vector<uint8_t> block(fw.deviceState().bytes.begin(), fw.deviceState().bytes.end());
  const auto before = fw.deviceState().bytes;
  block[0] = 0x99;   // the keyboard's own bytes
  block[11] = 1;     // capacity is the keyboard's
  block[12] = 0;     // and so are its effects
  block[10] = 3;     // no such profile
  EXPECT_EQ(Send(fw, Request(CommandCode::writeDeviceState, 44, 0, block)).status(), 0xFF);
  EXPECT_EQ(fw.deviceState().bytes, before);
  // Bytes 0, 11 and 12 still hold the altered values. The block is now accepted all the same, so
  // these bytes must be ignored rather than cause a refusal.
  block[10] = 2;
  EXPECT_EQ(Send(fw, Request(CommandCode::writeDeviceState, 44, 0, block)).status(), 0x00);
  auto expected = before;
  expected[10] = 2;
  EXPECT_EQ(fw.deviceState().bytes, expected);
}

TEST(Firmware, BadChecksumIsRefusedWithFE) {
  Firmware fw;
  FrameBytes r = Request(CommandCode::writeKeyColours, 3, 0, {9, 9, 9});
  // Flipping one checksum bit after sealing leaves the command, range and payload valid, so the
  // checksum alone accounts for the refusal. Colour byte 0 must stay 0 rather than become 9.
  r[1] ^= 1;
  const Answer a = Send(fw, r);
  ASSERT_TRUE(a.replied);
  EXPECT_EQ(a.status(), 0xFE);
  EXPECT_EQ(fw.keyColours()[0], 0);
}

TEST(Firmware, ReportsItDoesNotAnswer) {
  Firmware fw;
  FrameBytes otherId = Request(CommandCode::readDeviceState, 44, 0);
  otherId[0] = 5;
  FrameBytes reply{};
  EXPECT_FALSE(fw.Handle(otherId, reply));
  const FrameBytes ok = Request(CommandCode::readDeviceState, 44, 0);
  // One byte short of a whole frame: a report of the wrong size gets no reply at all, not a
  // refusal status.
  EXPECT_FALSE(fw.Handle(std::span<const uint8_t>(ok.data(), 63), reply));
}

TEST(Firmware, BootModeSilencesTheKeyboard) {
  Firmware fw;
  // This frame is filled in by hand and not sealed; bytes 1 and 2 stay zero. The keyboard enters
  // boot mode without replying, so the state is checked through inBootMode().
  FrameBytes boot{};
  boot[0] = 4;
  boot[3] = 0xEE;
  boot[4] = 0xEE;
  FrameBytes reply{};
  EXPECT_FALSE(fw.Handle(boot, reply));
  EXPECT_TRUE(fw.inBootMode());
  // The same request is answered again once LeaveBootMode has been called, so the silence comes
  // from the mode and not from the frame.
  EXPECT_FALSE(fw.Handle(Request(CommandCode::readDeviceState, 44, 0), reply));
  fw.LeaveBootMode();
  EXPECT_TRUE(fw.Handle(Request(CommandCode::readDeviceState, 44, 0), reply));
}

TEST(Firmware, ForcedRefusalCarriesReadDataButAppliesNoWrite) {
  Firmware fw;
  const Answer read = Send(fw, Request(CommandCode::readDeviceState, 44, 0), 0xFE);
  EXPECT_EQ(read.status(), 0xFE);
  // The capacity byte of a fresh keyboard, 32, shows that the reply is filled in even though its
  // status says refused.
  EXPECT_EQ(read.data(44)[11], 32);
  const Answer write = Send(fw, Request(CommandCode::writeKeyColours, 3, 0, {1, 2, 3}), 0xFF);
  EXPECT_EQ(write.status(), 0xFF);
  EXPECT_EQ(fw.keyColours()[0], 0);
}

TEST(Firmware, StrictModeWantsWritesInsideATransfer) {
  Firmware fw;
  fw.SetStrictTransfers(true);
  // One and the same frame is sent three times, so only the transfer bracket can change the
  // outcome. Outside it the status is 0xFE, as for a bad checksum, and not the 0xFF of a bad
  // range.
  const auto write = Request(CommandCode::writeParameters, 1, 0, {7});
  EXPECT_EQ(Send(fw, write).status(), 0xFE);
  EXPECT_EQ(Send(fw, Request(CommandCode::beginTransfer, 0, 0)).status(), 0);
  EXPECT_EQ(Send(fw, write).status(), 0);
  EXPECT_EQ(fw.parameters()[0], 7);
  EXPECT_EQ(Send(fw, Request(CommandCode::endTransfer, 0, 0)).status(), 0);
  EXPECT_EQ(Send(fw, write).status(), 0xFE);
}

TEST(Firmware, CapacityResizesTheMacroSpaceKeepingWhatFits) {
  Firmware fw;
  fw.macroSpace()[100] = 0x42;
  // A unit is 128 bytes, so byte 100 survives the cut from 4096 to 128. Offset 128 is then the
  // first one outside, and reading it must be refused: range checks follow the current capacity.
  fw.SetCapacityUnits(1);
  EXPECT_EQ(fw.macroSpace().size(), 128u);
  EXPECT_EQ(fw.macroSpace()[100], 0x42);
  EXPECT_EQ(Send(fw, Request(CommandCode::readMacroImage, 1, 128)).status(), 0xFF);
  EXPECT_EQ(fw.deviceState().macroCapacityBytes(), 128u);
}

}  // namespace
}  // namespace keysmith::emu
