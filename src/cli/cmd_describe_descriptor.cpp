// keysmithctl describe-descriptor FILE: what a raw HID report descriptor declares, counted the way
// HidDevice counts it (capabilities and input data items).
#include <cstdio>
#include <optional>
#include <iterator>
#include <string>
#include <vector>

#include "cli/command.h"
#include "device/hid_device.h"
#include "platform/file_io.h"
#include "platform/hid_descriptor.h"

namespace keysmith::cli {
namespace {

// An oversized file is read up to one byte more than any descriptor may have, so the parser sees
// it as such.
std::optional<std::string> ReadDescriptor(const std::string& file, platform::FileError& error) {
  // Files up to one byte over the limit come back whole from this call. A longer one fails with
  // kTooLarge, and the block below reads its beginning instead.
  auto bytes = platform::ReadWholeFile(file, platform::kMaxDescriptorBytes + 1, &error);
  if (!bytes && error == platform::FileError::kTooLarge) {
    platform::RegularFile f = platform::RegularFile::Open(file);
    std::string head(platform::kMaxDescriptorBytes + 1, '\0');
    // If the file cannot be opened or read this time, n stays empty and the function falls through
    // to return the empty result, with error still kTooLarge for the caller's message.
    const auto n = f ? f.ReadUpTo(head.data(), head.size()) : std::nullopt;
    // Cuts the buffer to the bytes really read, so that the zeros it was filled with do not reach
    // the parser as descriptor data.
    if (n) return head.substr(0, *n);
  }
  return bytes;
}

// Prints one array with an object per collection. The comma goes before each element but the
// first, and the newline before the closing bracket is left out when there are no elements, so an
// empty list prints as "[]". The nested items array is built the same way.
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
      // A button item covers a range of usages, a value item a single one, so the two kinds carry
      // different fields. Readers of the JSON have to look at "button" first.
      if (item.isButtonData)
        std::printf("\"usageMin\": %u, \"usageMax\": %u, \"button\": true}", item.usageMin, item.usageMax);
      else
        std::printf("\"usage\": %u, \"button\": false}", item.usage);
    }
    std::printf("%s]}", items.empty() ? "" : "\n  ");
  }
  std::printf("%s]\n", collections.empty() ? "" : "\n");
}

// Collections are numbered from 1 here, while the JSON form leaves their place to the array order.
// The number of buttons that can be reported at once, maxUsageCount, appears in this form alone.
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
  // rfind with position 0 tests whether the argument begins with "--", so a mistyped option gets
  // the usage text rather than being opened as a file. A file with such a name can still be given
  // as ./--name.
  if (ctx.args.size() != 1 || ctx.args[0].rfind("--", 0) == 0)
    return Fail(kExitUsage, "usage: keysmithctl describe-descriptor FILE [--json]");
  platform::FileError error = platform::FileError::kNone;
  const auto file = ReadDescriptor(ctx.args[0], error);
  if (!file) return Fail(kExitFailure, platform::DescribeFileError(ctx.args[0], error));
  // The file arrives as char, which may be signed. Converting each one to uint8_t restores the
  // byte value: a char holding -1 becomes 255.
  const std::vector<uint8_t> bytes(file->begin(), file->end());
  const auto info = platform::ParseReportDescriptor(bytes);
  // A descriptor can be well formed and still hold no collection. That is not an error here: the
  // text form says so and the JSON form prints an empty array.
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
