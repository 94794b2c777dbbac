// Building and parsing a full macro image (100 macros, 4000 actions in all) against the time the
// same image spends on the wire: one 56-byte frame per millisecond plus the two bracketing frames.
// The "wire_%" counter is the elapsed time per build-and-parse as a percentage of that wire time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>

#include "model/macro_image.h"

using namespace keysmith::model;

namespace {

constexpr std::size_t kMacros = 100;
constexpr std::size_t kActionsPerMacro = 40;
constexpr std::size_t kChunk = 56;
constexpr double kSecondsPerFrame = 0.001;

MacroList FullList() {
  // Letters, a modifier, a mouse button and a media key, pressed and released with varied pauses.
  constexpr std::uint16_t keys[] = {0x01E, 0x030, 0x02E, 0x01D, 0x171, 0x120, 0x162, 0x15E};
  MacroList list(kMacros);
  for (std::size_t i = 0; i < kMacros; ++i) {
    MacroRecord& m = list[i];
    m.id = static_cast<std::uint16_t>(i + 1);
    m.name = GeneratedMacroName(u"Macro ", static_cast<long long>(i + 1));
    for (std::size_t a = 0; a < kActionsPerMacro; ++a) {
      m.actions.push_back({static_cast<std::uint32_t>(10 * (a % 37)), keys[(i + a / 2) % 8],
                           static_cast<std::uint16_t>(a % 2)});
    }
  }
  return list;
}

void BuildAndParseMacroImage(benchmark::State& state) {
  const MacroList list = FullList();
  const MacroImageSize sizes = MacroImageSizes(list);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto image = BuildMacroImage(list, sizes.full, true);
    MacroList parsed = ParseMacroImage(*image, u"Macro ");
    benchmark::DoNotOptimize(parsed.data());
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double frames = static_cast<double>((sizes.full + kChunk - 1) / kChunk + 2);
  state.counters["image_bytes"] = static_cast<double>(sizes.full);
  state.counters["frames"] = frames;
  // Elapsed (wall) time per build-and-parse over the wire time, in percent.
  const double perIteration = elapsed.count() / static_cast<double>(state.iterations());
  state.counters["wire_%"] = 100.0 * perIteration / (frames * kSecondsPerFrame);
}
BENCHMARK(BuildAndParseMacroImage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
