// What one lighting change and one per-key colour upload cost end to end through the window's
// logic, against the emulated keyboard (no latency): the program-side cost of a slider move (one
// bracketed write of a parameter byte) and of a base-colour change (the whole image, 8 chunks).
// Run: build/bench/bench_lighting
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/main_window.h"
#include "app/main_window_ports.h"
#include "device/keyboard_finder.h"
#include "emu/emulated_keyboard.h"
#include "model/text_lookup.h"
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

void BM_BrightnessSliderMove(benchmark::State& state) {
  Bench bench;
  int level = 0;
  for (auto _ : state) {
    level = (level + 1) % 6;
    bench.window.OnSliderMoved(model::ctl::kBrightnessSlider, level);
  }
}
BENCHMARK(BM_BrightnessSliderMove)->Unit(benchmark::kMicrosecond);

void BM_KeyColourUpload(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) bench.window.colours().UploadKeyColours();
}
BENCHMARK(BM_KeyColourUpload)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
