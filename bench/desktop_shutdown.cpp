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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/app_state.h"
#include "app/desktop.h"
#include "app/main_window_port.h"
#include "device/command_frame.h"
#include "emu/emulated_keyboard.h"
#include "model/configuration.h"
#include "model/key_id.h"
#include "model/text_lookup.h"
#include "support/ui_queue.h"

namespace {

using namespace keysmith;
using Clock = std::chrono::steady_clock;

class Tray : public app::TrayHost {
 public:
  void AddTrayIcon(int icon, std::string_view) override { shown = icon; }
  void SetTrayIcon(int icon) override { shown = icon; }
  void RemoveTrayIcon() override {}
  int shown = 0;
};

double ShutdownMs(bool silentApply, const std::filesystem::path& dir) {
  emu::EmulatedKeyboard kb;
  kb.Register();
  app::AppState state;
  app::NullView view;
  Tray tray;
  model::MapTextLookup texts;
  test::UiQueue ui;  // the bench's UI thread: posted tasks wait until the bench runs them
  app::DesktopSetup setup;
  setup.paths.runtimeDirectory = (dir / "run").string();
  setup.paths.user = platform::UserPaths{dir / "data", dir / "config"};
  setup.paths.colourTemplate = dir / "none.userd";
  double ms = 0;
  {
    app::Desktop desktop(state, view, tray, texts, ui.Poster(), setup, [] {});
    desktop.Start({});
    desktop.Initialise();
    if (!ui.RunUntil([&] { return tray.shown == app::kIconConnected && !desktop.busy(); })) {
      std::fprintf(stderr, "the emulated keyboard was not connected within the guard\n");
      std::exit(1);
    }
    if (silentApply) {
      model::StoreAssignment(state.configuration, 0, model::SlotOfKey(0x01E),
                             model::AssignmentType::NoFunction, 0, 0);
      desktop.core().apply().SetPendingChanges(true);
      kb.SetRecording(true);
      kb.DropNextReplies(1 << 20);
      desktop.OnCommand(app::cmd::kApply);
      // The first frame of the apply is on its way: the exchange under way has begun.
      while (kb.recorded().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto start = Clock::now();
    desktop.OnTrayCommand(app::kTrayExit);
    ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  kb.Unregister();
  return ms;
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
