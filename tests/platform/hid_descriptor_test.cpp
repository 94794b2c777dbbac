/*
 * Raw HID report descriptors go into ParseReportDescriptor, and the tests compare the collections,
 * capability entries and byte lengths that come out. A parsed collection is then passed, with a
 * hand-built report, to GetUsages, GetUsageValue or GetScaledUsageValue, so parsing has to come
 * first. Byte 0 of a report is the report id, 0 when the device uses none, and bit offsets count
 * from the byte after it. The last tests take the parser to its limits, where a refused descriptor
 * must give an error text and no collections.
 */
#include "platform/hid_descriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/hid_descriptors.h"

using namespace keysmith::platform;
using namespace keysmith::test;

namespace {

// The checks are EXPECTs because gtest's ASSERT macros need a function returning void. A failed
// parse therefore carries on to the return, which hands back a default collection instead of
// calling front() on an empty vector.
HidTopCollection OnlyCollection(const std::vector<uint8_t>& descriptor) {
  auto info = ParseReportDescriptor(descriptor);
  EXPECT_TRUE(info.ok) << info.error;
  EXPECT_EQ(info.collections.size(), 1u);
  return info.collections.empty() ? HidTopCollection{} : info.collections.front();
}

// The capacity comes from MaxUsageListLength, so a list that is too short cannot be the cause of a
// failure here. The status is dropped unless the caller passes a pointer for it.
std::vector<uint16_t> Usages(const HidTopCollection& c, uint16_t page, const std::vector<uint8_t>& report,
                             uint32_t* status = nullptr) {
  std::vector<uint16_t> out;
  uint32_t s = GetUsages(c, page, report, MaxUsageListLength(c, page), out);
  if (status) *status = s;
  return out;
}

}  // namespace

TEST(HidDescriptor, BootKeyboardCapabilities) {
  const auto c = OnlyCollection(kBootKeyboardDescriptor);
  EXPECT_EQ(c.usagePage, 0x01);
  EXPECT_EQ(c.usage, 0x06);
  EXPECT_EQ(c.inputReportByteLength, 9);   // 8 bytes + the report-id byte Windows counts
  EXPECT_EQ(c.outputReportByteLength, 2);  // 5 LED bits + 3 padding bits = 1 byte, + 1
  EXPECT_EQ(c.featureReportByteLength, 0);
  EXPECT_FALSE(c.usesReportIds);
  // The constant byte between modifiers and keys gets no entry, which leaves two. This is an
  // ASSERT because both entries are indexed below.
  ASSERT_EQ(c.inputButtonCaps.size(), 2u);
  EXPECT_TRUE(c.inputValueCaps.empty());

  const HidCap& mods = c.inputButtonCaps[0];
  EXPECT_EQ(mods.usagePage, 0x07);
  EXPECT_TRUE(mods.isRange);
  EXPECT_EQ(mods.usageMin, 0xE0);
  EXPECT_EQ(mods.usageMax, 0xE7);
  EXPECT_FALSE(mods.isArray);
  EXPECT_EQ(mods.bitOffset, 0u);
  EXPECT_TRUE(mods.isAbsolute);
  // Bit 1 set means a variable field and bit 2 clear means absolute data, in agreement with
  // isArray and isAbsolute above.
  EXPECT_EQ(mods.bitField, 0x02);

  // In an array field each slot holds the number of a pressed key, where the modifiers have one
  // bit per key. Six slots therefore cover the whole range 0x00 to 0x65, but report at most six
  // keys at once.
  const HidCap& keys = c.inputButtonCaps[1];
  EXPECT_TRUE(keys.isArray);
  EXPECT_EQ(keys.usageMin, 0x00);
  EXPECT_EQ(keys.usageMax, 0x65);
  EXPECT_EQ(keys.bitOffset, 16u);  // after the modifiers and the constant byte
  EXPECT_EQ(keys.reportCount, 6);
  // Index 0 is the top-level collection itself; the mouse test has a field in a nested one, with
  // index 1.
  EXPECT_EQ(keys.linkCollection, 0);

  EXPECT_EQ(MaxUsageListLength(c, 0x07), 14u);  // 8 modifier bits + 6 key slots
  EXPECT_EQ(MaxUsageListLength(c, 0x08), 0u);   // LEDs are output only
}

TEST(HidDescriptor, BootKeyboardReportUnpacks) {
  const auto c = OnlyCollection(kBootKeyboardDescriptor);
  // Left Shift + Right Alt held, keys A and C pressed; unused slots 0.
  const std::vector<uint8_t> report = {0x00, 0x42, 0x00, 0x04, 0x06, 0, 0, 0, 0};
  uint32_t status = 0;
  // 0x42 has bits 1 and 6 set, giving 0xE0 + 1 = 0xE1 and 0xE0 + 6 = 0xE6. The array slots follow
  // in report order, and slots holding 0 add nothing.
  EXPECT_EQ(Usages(c, 0x07, report, &status), (std::vector<uint16_t>{0xE1, 0xE6, 0x04, 0x06}));
  EXPECT_EQ(status, kHidpStatusSuccess);
  // Out of the logical range (0..101): not a usage.
  EXPECT_TRUE(Usages(c, 0x07, {0, 0, 0, 0x70, 0, 0, 0, 0, 0}).empty());
  // A report shorter than the collection's input length is refused, not read past its end.
  std::vector<uint16_t> out;
  EXPECT_EQ(GetUsages(c, 0x07, std::vector<uint8_t>{0x00, 0x42, 0x00, 0x04}, 14, out),
            kHidpStatusInvalidReportLength);
  // An empty report has not even an id byte, and it must get the length error too.
  EXPECT_EQ(GetUsages(c, 0x07, {}, 14, out), kHidpStatusInvalidReportLength);
  // Capacity smaller than the usages present.
  EXPECT_EQ(GetUsages(c, 0x07, report, 3, out), kHidpStatusBufferTooSmall);
  // The list keeps the first three usages in order and loses the fourth, 0x06, so a caller can see
  // a partial list together with the error.
  EXPECT_EQ(out, (std::vector<uint16_t>{0xE1, 0xE6, 0x04}));
  // A page that no field of the collection uses is an error of its own, not a success with an
  // empty list.
  EXPECT_EQ(GetUsages(c, 0x09, report, 14, out), kHidpStatusUsageNotFound);
}

// One descriptor yields two collections, each with its own report id, and lengths are worked out
// per collection: 2 bytes for the first and 5 for the second, the id byte included.
TEST(HidDescriptor, TwoTopLevelCollectionsWithReportIds) {
  auto info = ParseReportDescriptor(kSystemAndConsumerDescriptor);
  ASSERT_TRUE(info.ok) << info.error;
  ASSERT_EQ(info.collections.size(), 2u);
  const auto& system = info.collections[0];
  const auto& consumer = info.collections[1];
  EXPECT_EQ(system.usagePage, 0x01);
  EXPECT_EQ(system.usage, 0x80);
  EXPECT_EQ(system.inputReportByteLength, 2);
  EXPECT_EQ(system.inputReportIds, (std::vector<uint8_t>{2}));
  EXPECT_EQ(consumer.usagePage, 0x0C);
  EXPECT_EQ(consumer.usage, 0x01);
  EXPECT_EQ(consumer.inputReportByteLength, 5);
  EXPECT_EQ(consumer.outputReportByteLength, 0);
  EXPECT_TRUE(consumer.usesReportIds);
  EXPECT_EQ(consumer.inputReportIds, (std::vector<uint8_t>{3}));
  ASSERT_EQ(consumer.inputButtonCaps.size(), 1u);
  EXPECT_EQ(consumer.inputButtonCaps[0].reportId, 3);
  EXPECT_EQ(consumer.inputButtonCaps[0].usageMax, 0x1FFF);
  // Two 16-bit array slots make up the 4 data bytes, so at most two usages can be down at once.
  EXPECT_EQ(MaxUsageListLength(consumer, 0x0C), 2u);

  uint32_t status = 0;
  // Slots are little-endian: 01 04 reads as 0x0401. The second slot is 0 and is left out.
  EXPECT_EQ(Usages(consumer, 0x0C, {0x03, 0x01, 0x04, 0x00, 0x00}, &status),
            (std::vector<uint16_t>{0x0401}));
  EXPECT_EQ(status, kHidpStatusSuccess);
  EXPECT_EQ(Usages(consumer, 0x0C, {0x03, 0x11, 0x18, 0xE9, 0x00}),
            (std::vector<uint16_t>{0x1811, 0x00E9}));
  // The length is right for this collection, but id 2 belongs to the system collection, so only
  // the id can be what is refused.
  Usages(consumer, 0x0C, {0x02, 0x01, 0x04, 0x00, 0x00}, &status);
  EXPECT_EQ(status, kHidpStatusIncompatibleReportId);

  // 0x05 sets bits 0 and 2. Bit 0 stands for usage 0x81, so bit 2 gives 0x83.
  EXPECT_EQ(Usages(system, 0x01, {0x02, 0x05}), (std::vector<uint16_t>{0x81, 0x83}));
}

TEST(HidDescriptor, VendorCommandInterfaceIs64BytesWithTheReportId) {
  const auto c = OnlyCollection(kVendorCommandDescriptor);
  EXPECT_EQ(c.usagePage, 0xFF1C);
  EXPECT_EQ(c.usage, 0x92);
  EXPECT_EQ(c.inputReportByteLength, 64);  // 63 data bytes + report id
  EXPECT_EQ(c.outputReportByteLength, 64);
  // Fields of 8 bits are listed as values, not buttons, so the vendor data must leave the button
  // list empty.
  EXPECT_TRUE(c.inputButtonCaps.empty());
  ASSERT_EQ(c.inputValueCaps.size(), 1u);
  const HidCap& v = c.inputValueCaps[0];
  EXPECT_EQ(v.reportId, 4);
  EXPECT_EQ(v.usagePage, 0xFF1C);
  EXPECT_EQ(v.usageMin, 0x01);
  EXPECT_FALSE(v.isRange);
  EXPECT_EQ(v.reportSize, 8);
  EXPECT_EQ(v.reportCount, 63);  // one usage for all elements: a value array
  EXPECT_EQ(v.logicalMax, 255);  // 26 FF 00 read as 255, not -1

  // The report has to be the full 64 bytes, as a shorter one would fail the length check before
  // the value is looked up.
  std::vector<uint8_t> report(64, 0);
  report[0] = 4;
  report[1] = 0xAB;
  uint32_t value = 0;
  EXPECT_EQ(GetUsageValue(c, 0xFF1C, 0x01, report, value), kHidpStatusSuccess);
  EXPECT_EQ(value, 0xABu);
}

// The same byte is read raw and scaled here, to show where the sign comes in.
TEST(HidDescriptor, MouseValuesAndScaling) {
  const auto c = OnlyCollection(kMouseDescriptor);
  EXPECT_EQ(c.inputReportByteLength, 5);
  ASSERT_EQ(c.inputButtonCaps.size(), 1u);
  ASSERT_EQ(c.inputValueCaps.size(), 3u);  // X, Y, Wheel: one entry per usage
  EXPECT_EQ(c.inputButtonCaps[0].linkCollection, 1);  // inside the physical collection
  const uint16_t expected[] = {0x30, 0x31, 0x38};
  for (size_t i = 0; i < 3; ++i) {
    const HidCap& v = c.inputValueCaps[i];
    EXPECT_EQ(v.usageMin, expected[i]);
    EXPECT_EQ(v.reportCount, 1);
    // The buttons and their padding fill the first data byte, so X starts at bit 8, Y at 16 and
    // the wheel at 24.
    EXPECT_EQ(v.bitOffset, 8u + 8u * i);
    EXPECT_FALSE(v.isAbsolute);
    EXPECT_EQ(v.logicalMin, -127);
    EXPECT_EQ(v.logicalMax, 127);
  }
  const std::vector<uint8_t> report = {0x00, 0x05, 0xFE, 0x10, 0x80};
  uint32_t raw = 0;
  int32_t scaled = 0;
  // 0x05 sets bits 0 and 2, and button usages count from 1, hence 1 and 3.
  EXPECT_EQ(Usages(c, 0x09, report), (std::vector<uint16_t>{1, 3}));
  EXPECT_EQ(GetUsageValue(c, 0x01, 0x30, report, raw), kHidpStatusSuccess);
  // The raw call returns the bits as they stand, 254, without applying a sign.
  EXPECT_EQ(raw, 0xFEu);
  EXPECT_EQ(GetScaledUsageValue(c, 0x01, 0x30, report, scaled), kHidpStatusSuccess);
  // The logical minimum is negative, so the 8 bits are read as signed: 0xFE is 254 - 256 = -2.
  EXPECT_EQ(scaled, -2);
  EXPECT_EQ(GetScaledUsageValue(c, 0x01, 0x31, report, scaled), kHidpStatusSuccess);
  EXPECT_EQ(scaled, 16);
  // -128 is outside -127..127 and the field has no null state.
  EXPECT_EQ(GetScaledUsageValue(c, 0x01, 0x38, report, scaled), kHidpStatusValueOutOfRange);
  EXPECT_EQ(GetUsageValue(c, 0x01, 0x32, report, raw), kHidpStatusUsageNotFound);
}

TEST(HidDescriptor, UsageRangesPhysicalScalingPushPopAndExtendedUsages) {
  // Global items keep their value from one field to the next. The padding, for example, sets only
  // its size of 7 bits and takes over the report count of 1 from the volume bit before it.
  // Changing an item here can therefore alter later fields too.
  const std::vector<uint8_t> d = {
      0x05, 0x01, 0x09, 0x04, 0xA1, 0x01,              // Joystick
      0x85, 0x07,                                      // Report ID 7
      0xA4,                                            // Push
      0x05, 0x09,                                      // (Button page, popped again below)
      0xB4,                                            // Pop: page back to Generic Desktop
      0x19, 0x30, 0x29, 0x32,                          // X..Z as one range
      0x15, 0x00, 0x26, 0xFF, 0x03,                    // 0..1023
      0x35, 0x00, 0x46, 0xE8, 0x03,                    // physical 0..1000
      0x75, 0x10, 0x95, 0x03, 0x81, 0x02,              // 3 x 16 bits
      0x0B, 0xE9, 0x00, 0x0C, 0x00,                    // 4-byte usage: Consumer Volume Up
      0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x01, 0x81, 0x02,
      0x75, 0x07, 0x81, 0x03,                          // padding
      0xFE, 0x02, 0x10, 0xAA, 0xBB,                    // a long item, skipped
      0xC0,
  };
  const auto c = OnlyCollection(d);
  EXPECT_EQ(c.inputReportByteLength, 8);  // 48 + 1 + 7 bits = 7 bytes, + 1
  ASSERT_EQ(c.inputValueCaps.size(), 1u);
  const HidCap& v = c.inputValueCaps[0];
  // The Button page was set after Push, so page 0x01 shows that Pop brought the earlier state
  // back.
  EXPECT_EQ(v.usagePage, 0x01);
  // Three axes given as a minimum and maximum share one entry, whereas the mouse axes above have
  // one entry each.
  EXPECT_TRUE(v.isRange);
  EXPECT_EQ(v.usageMin, 0x30);
  EXPECT_EQ(v.usageMax, 0x32);
  EXPECT_EQ(v.physicalMax, 1000);
  ASSERT_EQ(c.inputButtonCaps.size(), 1u);
  // The 4-byte usage carries its own page in the upper half: E9 00 0C 00 is 0x000C00E9, page 0x0C
  // and usage 0xE9. It overrides the current page, which is still 0x01.
  EXPECT_EQ(c.inputButtonCaps[0].usagePage, 0x0C);
  EXPECT_EQ(c.inputButtonCaps[0].usageMin, 0xE9);
  EXPECT_EQ(c.inputButtonCaps[0].bitOffset, 48u);

  // X = 1023, Y = 0, Z = 512, volume-up bit set.
  const std::vector<uint8_t> report = {0x07, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x02, 0x01};
  int32_t scaled = 0;
  uint32_t raw = 0;
  EXPECT_EQ(GetScaledUsageValue(c, 0x01, 0x30, report, scaled), kHidpStatusSuccess);
  EXPECT_EQ(scaled, 1000);
  // Z is the third element of the range, 2 x 16 = 32 bits in, so it is read from bytes 5 and 6: 00
  // 02 is 512.
  EXPECT_EQ(GetUsageValue(c, 0x01, 0x32, report, raw), kHidpStatusSuccess);
  EXPECT_EQ(raw, 512u);
  EXPECT_EQ(GetScaledUsageValue(c, 0x01, 0x32, report, scaled), kHidpStatusSuccess);
  // 512 x 1000 / 1023 is 500.48, and the fraction is dropped.
  EXPECT_EQ(scaled, 500);
  EXPECT_EQ(Usages(c, 0x0C, report), (std::vector<uint16_t>{0xE9}));
}

TEST(HidDescriptor, ReportLengthsRoundBitsUp) {
  struct Case {
    uint8_t size, count;
    uint16_t length;
  };
  // Nine bits need 2 bytes, plus the id byte makes 3; 3 x 12 = 36 bits need 5, plus 1 makes 6. A
  // field of size 0 adds no data, yet its report still counts the id byte.
  const Case cases[] = {{1, 1, 2}, {1, 8, 2}, {1, 9, 3}, {8, 63, 64}, {8, 64, 65}, {12, 3, 6}, {0, 5, 1}};
  for (const auto& k : cases) {
    // std::to_string takes the uint8_t as an int and prints a number; streamed directly it would
    // come out as a character.
    SCOPED_TRACE(std::to_string(k.size) + " x " + std::to_string(k.count));
    const std::vector<uint8_t> d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, k.size,
                                    0x95, k.count, 0x09, 0x01, 0xB1, 0x02, 0xC0};
    const auto c = OnlyCollection(d);
    EXPECT_EQ(c.featureReportByteLength, k.length);
    // With no input field at all the length is 0, not 1: the id byte is counted only for a report
    // type that has a field.
    EXPECT_EQ(c.inputReportByteLength, 0);
  }
}

TEST(HidDescriptor, BrokenDescriptorsGiveAnError) {
  // Builds head, then n copies of piece, then tail, so that a case can stand exactly one step
  // beyond a limit constant.
  auto repeat = [](std::vector<uint8_t> piece, size_t n, std::vector<uint8_t> head = {},
                   std::vector<uint8_t> tail = {}) {
    std::vector<uint8_t> out = head;
    for (size_t i = 0; i < n; ++i) out.insert(out.end(), piece.begin(), piece.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  };
  // Opens an application collection and leaves it open. Whoever appends to it must supply the
  // closing 0xC0, or the parse fails for that reason instead of the intended one.
  const std::vector<uint8_t> open = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};
  auto withOpen = [&](std::vector<uint8_t> more) {
    std::vector<uint8_t> out = open;
    out.insert(out.end(), more.begin(), more.end());
    return out;
  };
  // 1024 one-bit buttons with a usage each, twice: 2048 entries whose usage lists would each be
  // 2048 long.
  const std::vector<uint8_t> manyButtons =
      repeat({0x09, 0x01}, 1024, {0x75, 0x01, 0x96, 0x00, 0x04}, {0x81, 0x02});
  struct Case {
    const char* what;
    std::vector<uint8_t> descriptor;
  };
  // The low two bits of a short item's first byte give its data size: 0x05 promises one byte and
  // has none, 0x07 promises four and has two. The long item 0xFE 0x05 promises five data bytes and
  // has one. Report id 0x86 00 01 is 256, one more than a byte can hold.
  const std::vector<Case> cases = {
      {"truncated item", {0x05}},
      {"truncated 4-byte item", {0x07, 0x01, 0x02}},
      {"truncated long item", {0xFE, 0x05, 0x00, 0x01}},
      {"long item header cut", {0xFE, 0x01}},
      {"collection left open", {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01}},
      {"end collection without collection", {0xC0}},
      {"pop without push", {0xB4}},
      {"report id 0", {0x85, 0x00}},
      {"report id above 255", {0x86, 0x00, 0x01}},
      {"usage minimum above maximum", {0x19, 0x05, 0x29, 0x01}},
      {"report size huge", {0x77, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"collections nested too deep", repeat({0xA1, 0x00}, kMaxCollectionDepth + 1)},
      {"push nested too deep", repeat({0xA4}, kMaxPushDepth + 1)},
      {"too many usages", repeat({0x09, 0x01}, kMaxLocalUsages + 1, open, {0x81, 0x02, 0xC0})},
      // 17 inputs of 255 bytes: one report of 4335 bytes.
      {"report too long", repeat({0x09, 0x01, 0x81, 0x02}, 17, withOpen({0x75, 0x08, 0x95, 0xFF}), {0xC0})},
      {"too many items", repeat({0x05, 0x01}, kMaxDescriptorItems + 1)},
      {"unpack description too large", repeat(manyButtons, 2, open, {0xC0})},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    auto info = ParseReportDescriptor(k.descriptor);
    EXPECT_FALSE(info.ok);
    EXPECT_FALSE(info.error.empty());
    EXPECT_TRUE(info.collections.empty());
  }
  // One of those button fields alone is fine.
  auto one = ParseReportDescriptor(repeat(manyButtons, 1, open, {0xC0}));
  ASSERT_TRUE(one.ok) << one.error;
  // Usages listed one by one get an entry each, so one field of 1024 buttons gives 1024 entries,
  // and is still within the limits.
  EXPECT_EQ(one.collections[0].inputButtonCaps.size(), 1024u);
}

TEST(HidDescriptor, EmptyAndCollectionlessDescriptorsHaveNoCollections) {
  // The second descriptor declares an 8-bit input field outside any collection. That is no error,
  // but there is no collection to hold the field, so it does not show up in the result.
  for (const auto& d : {std::vector<uint8_t>{}, std::vector<uint8_t>{0x05, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}}) {
    auto info = ParseReportDescriptor(d);
    EXPECT_TRUE(info.ok) << info.error;
    EXPECT_TRUE(info.collections.empty());
  }
}
