// What a slider drag costs the UI thread while the keyboard is slow: five brightness steps, each
// answered after a fixed reply latency of the emulated keyboard (kReplyLatency), in one iteration
// each way:
//  - at_once: the five writes as the window made them before they were queued, one bracketed
//    transfer per step on the calling thread (the baseline);
//  - queued_ui: the same five steps through the desktop (Desktop::OnSliderMoved), timed until the
//    calls return: the UI thread only queues them;
//  - queued_drained: from the first step until the worker has sent what was left after coalescing
//    and the keyboard holds the last step.
// Counters are medians over the iterations, in milliseconds; queued_frames is the median number
// of parameter writes the keyboard received for the five queued steps.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/base/device_write.h"
#include "desktop_rig.h"
#include "model/lighting.h"
#include "paired.h"

namespace {

using namespace keysmith;
using bench::Clock;

constexpr std::chrono::milliseconds kReplyLatency{20};
constexpr int kSteps = 5;

void BM_SliderDragOnASlowKeyboard(benchmark::State& s) {
  const auto dir = std::filesystem::temp_directory_path() / "keysmith-bench-lighting-writes";
  std::filesystem::create_directories(dir / "run");
  std::vector<double> atOnce, queuedUi, drained, frames;
  {
    bench::DesktopRig rig(dir);
    rig.StartConnected();
    app::Desktop& desktop = *rig.desktop;
    emu::EmulatedKeyboard& kb = rig.kb;
    test::UiQueue& ui = rig.ui;
    auto settle = [&] {
      const auto guard = Clock::now() + std::chrono::seconds(30);
      while (!desktop.settled() || ui.size() > 0) {
        if (Clock::now() > guard) {
          std::fprintf(stderr, "the desktop did not settle within the guard\n");
          std::exit(1);
        }
        ui.RunPending();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    };
    settle();
    const int profile = desktop.window().state().currentProfile;
    const std::uint16_t offset = model::ParameterOffset(profile, model::field::kBrightness);
    kb.SetLatency(kReplyLatency);
    kb.SetRecording(true);
    int round = 0;
    for (auto _ : s) {
      // Steps 0..4 one round, 1..5 the next, so that every step changes the level.
      const int first = round++ % 2;
      auto start = Clock::now();
      for (int step = first; step < first + kSteps; ++step) {
        const std::uint8_t value[] = {static_cast<std::uint8_t>(step)};
        app::SendDeviceWrites(std::vector{app::ParameterWrite(offset, value)});
      }
      atOnce.push_back(bench::Seconds(Clock::now() - start) * 1000);

      // The window's state still holds the level of the last queued round; start from the other.
      kb.ClearRecorded();
      start = Clock::now();
      for (int step = 1 - first; step < 1 - first + kSteps; ++step) {
        desktop.OnSliderMoved(model::ctl::kBrightnessSlider, step);
      }
      queuedUi.push_back(bench::Seconds(Clock::now() - start) * 1000);
      settle();
      drained.push_back(bench::Seconds(Clock::now() - start) * 1000);
      int writes = 0;
      for (const auto& r : kb.recorded()) {
        if (r.out && r.where == emu::EmuInterface::command && r.bytes.size() > 3 &&
            r.bytes[3] == 6) {
          ++writes;
        }
      }
      frames.push_back(writes);
    }
    kb.SetLatency(std::chrono::milliseconds(0));
    desktop.Shutdown();
  }
  std::filesystem::remove_all(dir);
  s.counters["at_once_ms"] = bench::Median(atOnce);
  s.counters["queued_ui_ms"] = bench::Median(queuedUi);
  s.counters["queued_drained_ms"] = bench::Median(drained);
  s.counters["queued_frames"] = bench::Median(frames);
}
BENCHMARK(BM_SliderDragOnASlowKeyboard)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
