// The lighting preview's cost per tick: 10,000 ticks of every effect in both forms. A tick must
// cost nothing next to its 50 ms period; the program ends by printing the worst effect's time per
// tick as a fraction of that period (target: under 0.05 %, 25 µs).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/preview.h"

namespace {

using keysmith::model::ClockSeededRandom;
using keysmith::model::FrameBoard;
using keysmith::model::LightingPreview;
using keysmith::model::LightingState;

constexpr int kTicks = 10'000;
constexpr double kPeriodSeconds = 0.050;

void BM_PreviewTicks(benchmark::State& state) {
  std::uint64_t now = 1'000'000;
  ClockSeededRandom random([&now] { return now += 50; });
  LightingPreview preview(random);
  FrameBoard board;
  LightingState lighting;
  lighting.effect = static_cast<int>(state.range(0));
  lighting.colourful = state.range(1) != 0;
  lighting.direction = 0xFF;
  lighting.colour = keysmith::model::MakeColour(200, 100, 50);
  lighting.panelOn = true;
  for (auto _ : state) {
    for (int t = 0; t < kTicks; ++t) preview.PreviewTick(lighting, board);
    benchmark::DoNotOptimize(board);
  }
  state.SetItemsProcessed(state.iterations() * kTicks);
}
BENCHMARK(BM_PreviewTicks)
    ->ArgNames({"effect", "colourful"})
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 18, 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Prints the usual table and remembers the slowest run per tick.
class WorstTickReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) / kTicks;
      if (seconds > worstSeconds) {
        worstSeconds = seconds;
        worstName = run.benchmark_name();
      }
    }
  }
  double worstSeconds = 0;
  std::string worstName;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  WorstTickReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (!reporter.worstName.empty())
    std::printf("worst effect: %s: %.2f us per tick = %.4f %% of the 50 ms tick (target < 0.05 %%)\n",
                reporter.worstName.c_str(), reporter.worstSeconds * 1e6,
                100.0 * reporter.worstSeconds / kPeriodSeconds);
  return 0;
}
