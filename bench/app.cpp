// The application core against the emulated keyboard at 1 ms per report:
//  - plug_in: from the moment the monitor finds the keyboard to the end of MSG_PROF's handling
//    (default key table, device state, then the working profile rebuilt from the keyboard and
//    loaded as the editing copy);
//  - apply_2k: one apply with a macro image of 2 KiB;
//  - idle: the process's CPU time while connected and idle, with the presence test every 100 ms,
//    in percent of one core.
// For the first two, each iteration times the run and then, right after it, its baseline: the
// same number of bare 1 ms waits (the emulated latency) and of the program's fixed 10 ms waits
// before an end-of-transfer frame (fixed_waits, fixed_wait_ms). Reported as medians over the
// iterations: ratio = (run - fixed waits) / (frames x 1 ms), sleep_ratio = bare 1 ms waits /
// (frames x 1 ms), overhead_pct = (run - baseline) / (frames x 1 ms). The time column is the run
// alone. The scan period (1 s) and the progress indicator's 100 ms are outside these numbers.
#include <benchmark/benchmark.h>
#include <sys/prctl.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/base/app_state.h"
#include "app/link/apply.h"
#include "app/link/connection_monitor.h"
#include "app/base/main_window_port.h"
#include "app/link/profile_flows.h"
#include "device/keyboard_finder.h"
#include "emu/emulated_keyboard.h"
#include "model/macro_image.h"
#include "model/text_lookup.h"
#include "paired.h"

namespace {

using namespace keysmith;
using Clock = bench::Clock;
constexpr auto kLatency = std::chrono::milliseconds(1);

// A window whose MSG_PROF handler rebuilds and loads the working profile, as the real one does.
class BenchWindow : public app::MainWindowPort {
 public:
  explicit BenchWindow(const app::ProfileFlowEnv& env) : env_(env) {}
  void SendProfileChanged() override { app::LoadWorkingProfile(env_, false); }
  void SendDeviceLost() override {}
  void PostOpen() override {}
  void SendOpen() override {}
  void SendKill() override {}
  void HideWindow() override {}
  void StartTimer(int, uint32_t) override {}
  void StopTimer(int) override {}
  void ShowBusyIndicator(bool) override {}
  void ShowTrayIcon(int) override {}
  void ShowIndicatorIcon() override {}
  void RestoreTrayIcon() override {}
  void ShowMessageBox(std::string_view) override {}
  void PostApply() override {}
  void PostRedrawGKeys() override {}
  void PostCommand(int) override {}
  void PostActiveProfileChanged() override {}

 private:
  const app::ProfileFlowEnv& env_;
};

struct Fixture {
  Fixture() {
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    char pattern[] = "/tmp/keysmith-bench-XXXXXX";
    dir = ::mkdtemp(pattern);
    user.dataFolder = dir / "data";
    user.configFolder = dir / "config";
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  platform::UserPaths user;
  model::MapTextLookup texts;
  app::AppState state;
};

// Per-iteration numbers of a paired run, reported as medians.
struct PairedRuns {
  std::vector<double> ratio, sleepRatio, overheadPct;

  void Add(Clock::duration run, std::uint64_t frames, std::uint64_t fixedWaits) {
    const double bound = static_cast<double>(frames) * 1e-3;
    const double slept = bench::BareWaits(frames, kLatency);
    const double fixedBare = bench::BareFixedWaits(fixedWaits);
    const double fixedNominal =
        static_cast<double>(fixedWaits) * bench::Seconds(device::kEndTransferWait);
    const double seconds = bench::Seconds(run);
    ratio.push_back((seconds - fixedNominal) / bound);
    sleepRatio.push_back(slept / bound);
    overheadPct.push_back((seconds - slept - fixedBare) / bound * 100.0);
  }
  void Report(benchmark::State& bs, std::uint64_t frames, std::uint64_t fixedWaits) const {
    bs.counters["frames"] = static_cast<double>(frames);
    bs.counters["fixed_waits"] = static_cast<double>(fixedWaits);
    bs.counters["fixed_wait_ms"] =
        static_cast<double>(fixedWaits) * bench::Seconds(device::kEndTransferWait) * 1e3;
    bs.counters["ratio"] = bench::Median(ratio);
    bs.counters["sleep_ratio"] = bench::Median(sleepRatio);
    bs.counters["overhead_pct"] = bench::Median(overheadPct);
  }
};

// A macro list whose full image is 2048 bytes: 4 macros of 125 actions with one-character names.
model::MacroList TwoKiBMacros() {
  model::MacroList list;
  for (uint16_t id = 1; id <= 4; ++id) {
    model::MacroRecord m;
    m.id = id;
    m.name = std::u16string(1, static_cast<char16_t>(u'0' + id));
    for (int i = 0; i < 125; ++i) m.actions.push_back({5, 0x01E, static_cast<uint16_t>(i % 2)});
    list.push_back(m);
  }
  return list;
}

void PlugIn(benchmark::State& bs) {
  Fixture f;
  app::ProfileFlowEnv env{f.state, f.user, {}, f.texts, {}, {}, {}};
  BenchWindow window(env);
  f.state.mainWindow = &window;
  f.state.autoOpen = true;
  emu::EmulatedKeyboard kb;
  kb.WithFirmware([&](emu::Firmware& fw) {
    auto image = model::BuildMacroImage(TwoKiBMacros(), 2048, true);
    std::copy(image->begin(), image->end(), fw.macroSpace().begin());
  });
  kb.SetLatency(kLatency);
  kb.Register();
  const auto plugIn = [&] {
    f.state.reportedConnection = 0;
    f.state.activeProfile = app::kProfileUnknown;
    app::ConnectionMonitor(f.state).ConnectNow();
  };
  const uint64_t fixedWaits = bench::FixedWaitsOf(kb, plugIn);
  device::DisconnectKeyboardLink();
  PairedRuns runs;
  uint64_t frames = 0;
  for (auto _ : bs) {
    const uint64_t before = kb.framesReceived();
    const auto start = Clock::now();
    plugIn();
    const auto elapsed = Clock::now() - start;
    frames = kb.framesReceived() - before;
    bs.SetIterationTime(bench::Seconds(elapsed));
    device::DisconnectKeyboardLink();
    runs.Add(elapsed, frames, fixedWaits);
  }
  runs.Report(bs, frames, fixedWaits);
  f.state.mainWindow = nullptr;
}

void Apply2KiB(benchmark::State& bs) {
  Fixture f;
  emu::EmulatedKeyboard kb;
  kb.SetLatency(kLatency);
  kb.Register();
  app::ConnectionMonitor(f.state).ConnectNow();
  f.state.macroCapacity = 4096;
  {
    std::lock_guard edit(f.state.configuration.EditLock());
    f.state.configuration.Editing().macros = TwoKiBMacros();
  }
  f.state.activeProfile = 0;
  const auto apply = [&] {
    std::lock_guard edit(f.state.configuration.EditLock());
    return app::ApplyConfiguration(f.state, false, {});
  };
  const uint64_t fixedWaits = bench::FixedWaitsOf(kb, apply);
  PairedRuns runs;
  size_t frames = 0, image = 0;
  for (auto _ : bs) {
    const auto start = Clock::now();
    const app::ApplyResult r = apply();
    const auto elapsed = Clock::now() - start;
    frames = r.frames;
    image = r.imageSize;
    bs.SetIterationTime(bench::Seconds(elapsed));
    runs.Add(elapsed, frames, fixedWaits);
  }
  runs.Report(bs, frames, fixedWaits);
  bs.counters["image_bytes"] = static_cast<double>(image);
  device::DisconnectKeyboardLink();
}

double ProcessCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void IdleConnected(benchmark::State& bs) {
  Fixture f;
  f.state.autoOpen = true;
  emu::EmulatedKeyboard kb;
  kb.Register();
  app::ConnectionMonitor monitor(f.state);
  monitor.Start();
  while (f.state.reportedConnection.load() != 1) std::this_thread::sleep_for(kLatency);
  double percent = 0;
  for (auto _ : bs) {
    const double cpu0 = ProcessCpuSeconds();
    const auto wall0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double cpu = ProcessCpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    percent = 100.0 * cpu / wall;
  }
  bs.counters["cpu_percent_of_one_core"] = percent;
  monitor.Stop();
}

BENCHMARK(PlugIn)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();
BENCHMARK(Apply2KiB)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();
BENCHMARK(IdleConnected)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
