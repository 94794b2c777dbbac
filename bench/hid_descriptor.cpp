// What finding the keyboard costs per interface (parsing its report descriptor, done at every
// Open) and what a notification costs (unpacking one consumer-control report through HidDevice).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/hid_device.h"
#include "platform/hid_descriptor.h"

using namespace keysmith;

namespace {

// The boot keyboard: modifiers, a reserved byte, six key slots, LEDs out.
const std::vector<uint8_t> kBootKeyboard = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0,
};

// Consumer control, report 3: one 16-bit slot naming a usage 1..0x1FFF.
const std::vector<uint8_t> kConsumer = {
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03, 0x19, 0x01, 0x2A, 0xFF, 0x1F,
    0x15, 0x01, 0x26, 0xFF, 0x1F, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0,
};

void ParseBootKeyboardDescriptor(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::ParseReportDescriptor(kBootKeyboard));
}
BENCHMARK(ParseBootKeyboardDescriptor);

// A long vendor descriptor: 64 collections of 8 value fields each, as a worst-case sized device.
void ParseLargeDescriptor(benchmark::State& state) {
  std::vector<uint8_t> d;
  for (int c = 0; c < 64; ++c) {
    d.insert(d.end(), {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, static_cast<uint8_t>(c + 1)});
    for (int f = 0; f < 8; ++f) d.insert(d.end(), {0x09, static_cast<uint8_t>(f + 1), 0x75, 0x08, 0x95, 0x04, 0x81, 0x02});
    d.push_back(0xC0);
  }
  for (auto _ : state) benchmark::DoNotOptimize(platform::ParseReportDescriptor(d));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
}
BENCHMARK(ParseLargeDescriptor);

class OneInterface final : public platform::HidBackend {
 public:
  void listPaths(std::vector<std::string>& out) override { out.push_back("bench:0?vid_0c45&pid_7672"); }
  bool claims(std::string_view path) const override { return path.rfind("bench:", 0) == 0; }
  std::unique_ptr<platform::HidChannel> open(std::string_view, bool, bool, bool) override {
    struct Channel final : platform::HidChannel {
      platform::HidIdentity identity() const override { return {0x0C45, 0x7672, 0}; }
      std::vector<uint8_t> reportDescriptor() const override { return kConsumer; }
      platform::IoResult read(std::span<uint8_t>, int, platform::AbortEvent&) override { return {}; }
      platform::IoResult write(std::span<const uint8_t>, int, platform::AbortEvent&) override { return {}; }
    };
    return std::make_unique<Channel>();
  }
};

void UnpackNotificationReport(benchmark::State& state) {
  auto backend = std::make_shared<OneInterface>();
  platform::RegisterHidBackend(backend);
  device::HidDevice hid;
  if (!hid.Open("bench:0?vid_0c45&pid_7672", true, false, true, false)) state.SkipWithError("open failed");
  const std::vector<uint8_t> report = {0x03, 0x01, 0x04};
  for (auto _ : state) {
    hid.UnpackInputReport(report);
    benchmark::DoNotOptimize(hid.inputDataItems()[0].usages[0]);
  }
  hid.Close();
  platform::UnregisterHidBackend(backend.get());
}
BENCHMARK(UnpackNotificationReport);

}  // namespace

BENCHMARK_MAIN();
