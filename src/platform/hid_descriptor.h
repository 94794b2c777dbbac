#pragma once
// Our own HID report-descriptor parser (no I/O). It gives, for every top-level collection, the
// capabilities the way the Windows HID parser counts them (usage page and usage, report lengths
// with the report-id byte, input button and value capability entries) and enough of the layout of
// each input field to take a report apart: the usages present (HidP_GetUsages) and the values
// (HidP_GetUsageValue, HidP_GetScaledUsageValue).
//
// Reports handed to the unpacking functions are laid out as Windows lays them out: byte 0 is the
// report id (0 when the collection uses no report ids), the fields follow from byte 1.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace keysmith::platform {

inline constexpr uint32_t kHidpStatusSuccess = 0x00110000;
inline constexpr uint32_t kHidpStatusNull = 0x80110001;
inline constexpr uint32_t kHidpStatusInvalidReportLength = 0xC0110003;
inline constexpr uint32_t kHidpStatusUsageNotFound = 0xC0110004;
inline constexpr uint32_t kHidpStatusValueOutOfRange = 0xC0110005;
inline constexpr uint32_t kHidpStatusBadLogPhyValues = 0xC0110006;
inline constexpr uint32_t kHidpStatusBufferTooSmall = 0xC0110007;
inline constexpr uint32_t kHidpStatusIncompatibleReportId = 0xC011000A;

// Limits that keep a hostile descriptor from costing much: anything beyond them is an error.
inline constexpr size_t kMaxDescriptorBytes = 65536;
inline constexpr size_t kMaxDescriptorItems = 16384;
inline constexpr size_t kMaxCollectionDepth = 32;
inline constexpr size_t kMaxPushDepth = 32;
inline constexpr size_t kMaxLocalUsages = 1024;   // usages and usage ranges before one main item
inline constexpr uint32_t kMaxReportBits = 8 * 4096;  // per report, without the report-id byte
inline constexpr size_t kMaxCapsPerCollection = 4096;
// Usage-list entries plus value items that unpacking a collection's input reports needs.
inline constexpr uint64_t kMaxUnpackSlots = 1u << 20;

// One input capability entry. Button entries come from array fields and from variable fields of
// 1-bit size; value entries from the other variable fields. Constant fields give none.
struct HidCap {
  uint8_t reportId = 0;
  uint16_t usagePage = 0;
  bool isRange = false;
  uint16_t usageMin = 0;  // the usage itself when not a range
  uint16_t usageMax = 0;
  uint16_t linkCollection = 0;  // 0 = the top-level collection, then nested ones in order
  bool isAbsolute = true;
  uint16_t bitField = 0;  // the main item's data bits (constant, variable, relative, null, ...)
  // Layout of the field, for unpacking.
  uint32_t bitOffset = 0;  // from the first bit after the report-id byte
  uint16_t reportSize = 0;
  uint16_t reportCount = 0;
  bool isArray = false;
  uint32_t field = 0;  // index of the main item inside its collection; array entries share it
  uint32_t arrayIndex = 0;  // array entries: position of usageMin in the field's usage list
  int32_t logicalMin = 0;
  int32_t logicalMax = 0;
  int32_t physicalMin = 0;
  int32_t physicalMax = 0;
  uint32_t units = 0;
  uint32_t unitsExp = 0;
  bool hasNull = false;
};

struct HidTopCollection {
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  // Longest report of each kind in bytes, plus 1 for the report-id byte; 0 when there is none.
  uint16_t inputReportByteLength = 0;
  uint16_t outputReportByteLength = 0;
  uint16_t featureReportByteLength = 0;
  bool usesReportIds = false;
  std::vector<uint8_t> inputReportIds;  // ids of the input reports this collection owns
  std::vector<HidCap> inputButtonCaps;
  std::vector<HidCap> inputValueCaps;
};

struct HidDescriptorInfo {
  bool ok = false;
  std::string error;  // why parsing failed; empty on success
  std::vector<HidTopCollection> collections;
};

HidDescriptorInfo ParseReportDescriptor(std::span<const uint8_t> descriptor);

// HidP_MaxUsageListLength for input reports: how many usages of this usage page (0 = any) one
// input report can name at most.
uint32_t MaxUsageListLength(const HidTopCollection& collection, uint16_t usagePage);

// HidP_GetUsages for input reports: the usages of `usagePage` that are on in `report` (array
// elements in order, then set bits), at most `capacity` of them (then kHidpStatusBufferTooSmall).
// Returns the status; `usages` receives what was found.
uint32_t GetUsages(const HidTopCollection& collection, uint16_t usagePage,
                   std::span<const uint8_t> report, size_t capacity, std::vector<uint16_t>& usages);

// HidP_GetUsageValue / HidP_GetScaledUsageValue for input reports. A usage in a field with
// several elements gives its first element.
uint32_t GetUsageValue(const HidTopCollection& collection, uint16_t usagePage, uint16_t usage,
                       std::span<const uint8_t> report, uint32_t& value);
uint32_t GetScaledUsageValue(const HidTopCollection& collection, uint16_t usagePage,
                             uint16_t usage, std::span<const uint8_t> report, int32_t& value);

}  // namespace keysmith::platform
