// Report descriptors come from devices: parse them, and unpack a report built from the same bytes
// with every collection found.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/hid_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace keysmith::platform;
  const std::span<const uint8_t> bytes(data, size);
  const auto info = ParseReportDescriptor(bytes);
  if (!info.ok) return 0;
  for (const auto& c : info.collections) {
    std::vector<uint8_t> report(c.inputReportByteLength);
    for (size_t i = 0; i < report.size() && i < size; ++i) report[i] = data[size - 1 - i];
    for (const auto& cap : c.inputButtonCaps) {
      std::vector<uint16_t> usages;
      GetUsages(c, cap.usagePage, report, MaxUsageListLength(c, cap.usagePage), usages);
    }
    for (const auto& cap : c.inputValueCaps) {
      uint32_t value = 0;
      int32_t scaled = 0;
      GetUsageValue(c, cap.usagePage, cap.usageMax, report, value);
      GetScaledUsageValue(c, cap.usagePage, cap.usageMin, report, scaled);
    }
  }
  return 0;
}
