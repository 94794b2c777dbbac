#pragma once
// The desktop as the program builds it, over a null view, a recording tray and the emulated
// keyboard, with the benchmark's thread as the UI thread (tests/support/ui_queue.h runs what is
// posted to it). Used by the benchmarks that time the desktop's device work.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/base/app_state.h"
#include "app/frame/desktop.h"
#include "app/base/main_window_port.h"
#include "app/base/view.h"
#include "emu/emulated_keyboard.h"
#include "model/text_lookup.h"
#include "support/recording_tray.h"
#include "support/ui_queue.h"

namespace keysmith::bench {

struct DesktopRig {
  // `dir`: a scratch folder of the benchmark's (its "run" subfolder must exist).
  explicit DesktopRig(const std::filesystem::path& dir) {
    kb.Register();
    setup.paths.runtimeDirectory = (dir / "run").string();
    setup.paths.user = platform::UserPaths{dir / "data", dir / "config"};
    setup.paths.colourTemplate = dir / "none.userd";
    desktop.emplace(state, view, tray, texts, ui.Poster(), setup, [] {});
  }
  ~DesktopRig() {
    desktop.reset();
    kb.Unregister();
  }
  DesktopRig(const DesktopRig&) = delete;
  DesktopRig& operator=(const DesktopRig&) = delete;

  // Starts the desktop as the program does and runs the UI thread until the keyboard has been
  // found and read; ends the process when that does not happen within the guard.
  void StartConnected() {
    desktop->Start({});
    desktop->Initialise();
    if (!ui.RunUntil([&] { return tray.shown == app::kIconConnected && !desktop->busy(); })) {
      std::fprintf(stderr, "the emulated keyboard was not connected within the guard\n");
      std::exit(1);
    }
  }

  emu::EmulatedKeyboard kb;
  app::AppState state;
  app::NullView view;
  test::RecordingTray tray;
  model::MapTextLookup texts;
  test::UiQueue ui;
  app::DesktopSetup setup;
  std::optional<app::Desktop> desktop;
};

}  // namespace keysmith::bench
