#pragma once
// The real desktop window against the emulated keyboard, on Qt's offscreen platform: the program
// files come from the build tree (generated skin, language files), the per-user folders and the
// instance socket from a scratch folder. Widgets are found by control id.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/base/app_state.h"
#include "controls/control_id.h"
#include "emu/emulated_keyboard.h"
#include "support/scratch_dir.h"
#include "ui/desktop_app.h"
#include "test_paths.h"

namespace keysmith::test {

// Processes Qt events until `done` holds; false when the guard deadline passed first.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds guard = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + guard;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QTest::qWait(5);
  }
  return true;
}

// One frame the program sent on the command interface.
struct SentFrame {
  int command = 0;
  int offset = 0;
  std::vector<std::uint8_t> data;
};

class DesktopTest : public ::testing::Test {
 protected:
  explicit DesktopTest(device::KeyboardVariant variant = device::KeyboardVariant::first)
      : keyboard(variant) {}

  void SetUp() override {
    ui::DesktopPaths paths;
    paths.program.folder = KEYSMITH_BINARY_DIR;
    paths.user.dataFolder = dir / "data";
    paths.user.configFolder = dir / "config";
    paths.runtimeDirectory = (dir / "run").string();
    std::filesystem::create_directories(paths.runtimeDirectory);
    std::filesystem::permissions(paths.runtimeDirectory, std::filesystem::perms::owner_all);
    keyboard.Register();
    desktop = std::make_unique<ui::DesktopApp>(state, paths);
    ASSERT_TRUE(desktop->dialog().skinLoaded()) << "the generated skin is missing from the build";
    ASSERT_TRUE(desktop->Start({}));
    // A notification area is there (the offscreen platform has none): hiding hides.
    desktop->view().SetTrayAvailable([] { return true; });
    desktop->view().SetKeyEditorOpener(
        [this](const app::KeyEditorRequest& request) { editorRequests.push_back(request); });
    desktop->Initialise();
    // The keyboard is there at the first scan: the window opens by itself.
    ASSERT_TRUE(WaitUntil([this] { return dialog().isVisible() && desktop->desktop().settled(); }));
    keyboard.SetRecording(true);
  }

  void TearDown() override {
    desktop.reset();
    keyboard.Unregister();
  }

  ui::MainDialog& dialog() { return desktop->dialog(); }

  template <typename T = QWidget>
  T* Control(int id) {
    T* control = controls::FindControl<T>(dialog(), id);
    EXPECT_NE(control, nullptr) << "no control " << id;
    return control;
  }

  // Frames sent since the last call (and forgets them).
  std::vector<SentFrame> Sent() {
    std::vector<SentFrame> out;
    for (const auto& r : keyboard.recorded()) {
      if (!r.out || r.where != emu::EmuInterface::command || r.bytes.size() < 8) continue;
      SentFrame f;
      f.command = r.bytes[3];
      f.offset = r.bytes[5] | (r.bytes[6] << 8);
      const std::size_t length = std::min<std::size_t>(r.bytes[4], r.bytes.size() - 8);
      f.data.assign(r.bytes.begin() + 8, r.bytes.begin() + 8 + static_cast<std::ptrdiff_t>(length));
      out.push_back(std::move(f));
    }
    keyboard.ClearRecorded();
    return out;
  }

  std::uint8_t Parameter(int profile, std::size_t field) {
    std::uint8_t v = 0;
    keyboard.WithFirmware([&](emu::Firmware& f) { v = f.parameters()[profile * 42 + field]; });
    return v;
  }

  // Lets queued work (the device worker's jobs, writes and reads and their answers) run until
  // the window is idle again and nothing is left for the keyboard.
  void Settle() {
    ASSERT_TRUE(WaitUntil([this] { return desktop->desktop().settled(); }));
    QCoreApplication::processEvents();
  }

  emu::EmulatedKeyboard keyboard;
  testing::ScratchDir dir;
  app::AppState state;
  std::unique_ptr<ui::DesktopApp> desktop;
  std::vector<app::KeyEditorRequest> editorRequests;
};

}  // namespace keysmith::test
