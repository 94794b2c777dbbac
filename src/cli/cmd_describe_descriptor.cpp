// keysmithctl describe-descriptor FILE: what a raw HID report descriptor declares, counted the way
// HidDevice counts it (capabilities and input data items).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/command.h"
#include "device/hid_device.h"
#include "platform/hid_descriptor.h"

namespace keysmith::cli {
namespace {

bool ReadDescriptor(const std::string& file, std::vector<uint8_t>& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // One byte more than any descriptor may have, so an oversized file is seen as such.
  out.resize(platform::kMaxDescriptorBytes + 1);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  out.resize(static_cast<size_t>(in.gcount()));
  return !in.bad();
}

void PrintJson(const std::vector<platform::HidTopCollection>& collections) {
  std::printf("[");
  for (size_t i = 0; i < collections.size(); ++i) {
    const auto& c = collections[i];
    std::printf("%s\n  {\"usagePage\": %u, \"usage\": %u, \"inputReportByteLength\": %u, "
                "\"outputReportByteLength\": %u, \"featureReportByteLength\": %u, "
                "\"numberInputButtonCaps\": %zu, \"numberInputValueCaps\": %zu, \"items\": [",
                i ? "," : "", c.usagePage, c.usage, c.inputReportByteLength, c.outputReportByteLength,
                c.featureReportByteLength, c.inputButtonCaps.size(), c.inputValueCaps.size());
    const auto items = device::BuildInputDataItems(c);
    for (size_t k = 0; k < items.size(); ++k) {
      const auto& item = items[k];
      std::printf("%s\n    {\"reportId\": %u, \"usagePage\": %u, ", k ? "," : "", item.reportId, item.usagePage);
      if (item.isButtonData)
        std::printf("\"usageMin\": %u, \"usageMax\": %u, \"button\": true}", item.usageMin, item.usageMax);
      else
        std::printf("\"usage\": %u, \"button\": false}", item.usage);
    }
    std::printf("%s]}", items.empty() ? "" : "\n  ");
  }
  std::printf("%s]\n", collections.empty() ? "" : "\n");
}

void PrintText(const std::vector<platform::HidTopCollection>& collections) {
  if (collections.empty()) std::printf("No top-level collection.\n");
  for (size_t i = 0; i < collections.size(); ++i) {
    const auto& c = collections[i];
    std::printf("Collection %zu: usage page 0x%04X, usage 0x%04X%s\n", i + 1, c.usagePage, c.usage,
                c.usesReportIds ? ", with report ids" : "");
    std::printf("  report lengths (with the report-id byte): input %u, output %u, feature %u\n",
                c.inputReportByteLength, c.outputReportByteLength, c.featureReportByteLength);
    std::printf("  input button caps %zu, input value caps %zu\n", c.inputButtonCaps.size(),
                c.inputValueCaps.size());
    for (const auto& item : device::BuildInputDataItems(c)) {
      if (item.isButtonData)
        std::printf("    report %3u  page 0x%04X  usages 0x%04X..0x%04X  button (up to %u at once)\n",
                    item.reportId, item.usagePage, item.usageMin, item.usageMax, item.maxUsageCount);
      else
        std::printf("    report %3u  page 0x%04X  usage  0x%04X          value\n", item.reportId,
                    item.usagePage, item.usage);
    }
  }
}

int Run(Context& ctx) {
  if (ctx.args.size() != 1 || ctx.args[0].rfind("--", 0) == 0)
    return Fail(kExitUsage, "usage: keysmithctl describe-descriptor FILE [--json]");
  std::vector<uint8_t> bytes;
  if (!ReadDescriptor(ctx.args[0], bytes)) return Fail(kExitFailure, "cannot read " + ctx.args[0]);
  const auto info = platform::ParseReportDescriptor(bytes);
  if (!info.ok) return Fail(kExitFailure, ctx.args[0] + ": not a valid report descriptor: " + info.error);
  if (ctx.options.json) PrintJson(info.collections);
  else PrintText(info.collections);
  return kExitOk;
}

const Registration reg{Command{
    "describe-descriptor", "FILE [--json]", "show what a raw HID report descriptor declares",
    "Parses a binary HID report descriptor (for example /sys/class/hidraw/hidrawN/device/\n"
    "report_descriptor) and prints, per top-level collection, the usage page and usage, the\n"
    "report lengths as Windows counts them (with the report-id byte) and the input data items:\n"
    "one per button capability, one per usage of each value capability.",
    Run}};

}  // namespace
}  // namespace keysmith::cli
