// The desktop's shutdown sequence against the emulated keyboard, in one iteration each:
//  - idle: the keyboard connected, nothing running;
//  - silent_apply: an apply whose first exchange has begun while the keyboard has stopped
//    answering (an exchange then costs its four 300 ms read time-outs); the sequence ends after
//    the exchange under way, so this is close to the worst case.
// Reported per iteration in milliseconds (counters idle_ms, silent_apply_ms; run with
// --benchmark_repetitions=5 for medians). Start-up and the wait for the first connection are
// outside the numbers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/base/main_window_port.h"
#include "desktop_rig.h"
#include "model/configuration.h"
#include "model/key_id.h"

namespace {

using namespace keysmith;
using Clock = std::chrono::steady_clock;

double ShutdownMs(bool silentApply, const std::filesystem::path& dir) {
  bench::DesktopRig rig(dir);
  rig.StartConnected();
  app::Desktop& desktop = *rig.desktop;
  if (silentApply) {
    model::StoreAssignment(rig.state.configuration, 0, model::SlotOfKey(0x01E),
                           model::AssignmentType::NoFunction, 0, 0);
    desktop.core().apply().SetPendingChanges(true);
    rig.kb.SetRecording(true);
    rig.kb.DropNextReplies(1 << 20);
    desktop.OnCommand(app::cmd::kApply);
    // The first frame of the apply is on its way: the exchange under way has begun.
    while (rig.kb.recorded().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto start = Clock::now();
  desktop.OnTrayCommand(app::kTrayExit);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_Shutdown(benchmark::State& s) {
  const auto dir = std::filesystem::temp_directory_path() / "keysmith-bench-shutdown";
  std::filesystem::create_directories(dir / "run");
  double idle = 0, silent = 0;
  for (auto _ : s) {
    idle += ShutdownMs(false, dir);
    silent += ShutdownMs(true, dir);
  }
  std::filesystem::remove_all(dir);
  const double n = static_cast<double>(s.iterations());
  s.counters["idle_ms"] = idle / n;
  s.counters["silent_apply_ms"] = silent / n;
}
BENCHMARK(BM_Shutdown)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
