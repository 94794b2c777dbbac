// What one lighting change and one per-key colour upload cost end to end through the window's
// logic, against the emulated keyboard (no latency): the program-side cost of a slider move (one
// bracketed write of a parameter byte) and of a base-colour change (the whole image, 8 chunks).
// Each write ends with the program's fixed 10 ms wait before the end-of-transfer frame; every
// iteration times the change and then that many bare waits, and the time column is the change
// less its bare waits (the program's own cost); fixed_wait_ms names the wait left out. Medians
// of five repetitions. Run: build/bench/bench_lighting
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "app/window/main_window.h"
#include "app/base/main_window_ports.h"
#include "device/keyboard_finder.h"
#include "emu/emulated_keyboard.h"
#include "model/text_lookup.h"
#include "paired.h"
#include "storage/user_data_files.h"

namespace {

using namespace keysmith;

class NoHost final : public app::WindowHost {
 public:
  int GetActiveProfile() override { return 0; }
  void SetActiveProfile(int) override {}
  bool PendingChanges() override { return false; }
  void SetPendingChanges(bool) override {}
  void Apply() override {}
  void ReloadEditingCopy() override {}
  void LoadWorkingProfile() override {}
  void ClearProfileAssignments() override {}
  void ProfileManagerFollows(int) override {}
  void RefreshProfileCaption() override {}
  void RedrawKeyAssignments() override {}
  bool GKeyAssigned(int) override { return false; }
  int ReadFlip() override { return 0; }
  void WriteFlip(int) override {}
  void Shutdown() override {}
  void OpenProfileManager() override {}
  void RunBackupCommand(int) override {}
};

struct Bench {
  Bench()
      : dir(std::filesystem::temp_directory_path() /
            ("ks_bench_lighting_" + std::to_string(::getpid()))),
        files(platform::UserPaths{dir, dir}, dir / "template"),
        window(view, texts, files, host) {
    std::filesystem::create_directories(dir);
    keyboard.Register();
    device::ConnectKeyboardLink();
    window.OnProfileChanged();
  }
  ~Bench() {
    device::DisconnectKeyboardLink();
    keyboard.Unregister();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  emu::EmulatedKeyboard keyboard;
  app::NullView view;
  model::MapTextLookup texts;
  storage::UserDataFiles files;
  NoHost host;
  app::MainWindow window;
};

// Times `change` without its fixed waits, each iteration paired with bare waits of their length.
template <class Change>
void OwnCost(benchmark::State& state, Bench& b, Change change) {
  const std::uint64_t waits = bench::FixedWaitsOf(b.keyboard, change);
  for (auto _ : state) {
    const auto start = bench::Clock::now();
    change();
    const double seconds = bench::Seconds(bench::Clock::now() - start);
    state.SetIterationTime(std::max(0.0, seconds - bench::BareFixedWaits(waits)));
  }
  state.counters["fixed_wait_ms"] =
      static_cast<double>(waits) * bench::Seconds(device::kEndTransferWait) * 1e3;
}

void BM_BrightnessSliderMove(benchmark::State& state) {
  Bench b;
  int level = 0;
  OwnCost(state, b, [&] {
    level = (level + 1) % 6;
    b.window.OnSliderMoved(model::ctl::kBrightnessSlider, level);
  });
}
// A fixed count: each iteration waits twice 10 ms, which the time column leaves out.
BENCHMARK(BM_BrightnessSliderMove)->Unit(benchmark::kMicrosecond)->UseManualTime()
    ->Iterations(40)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_KeyColourUpload(benchmark::State& state) {
  Bench b;
  OwnCost(state, b, [&] { b.window.colours().UploadKeyColours(); });
}
BENCHMARK(BM_KeyColourUpload)->Unit(benchmark::kMicrosecond)->UseManualTime()
    ->Iterations(40)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
