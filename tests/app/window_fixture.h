#pragma once
// Test fixture for the main window's logic: an emulated keyboard connected to the process's
// keyboard link with every command frame recorded, a recording view, in-memory user files, a
// host that keeps the active profile as the program does, and the window itself.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/link/active_profile.h"
#include "app/base/app_state.h"
#include "app/window/main_window.h"
#include "app/base/main_window_port.h"
#include "model/key_button_table.h"
#include "model/keys.h"
#include "model/profiles.h"
#include "device/device_commands.h"
#include "device/keyboard_finder.h"
#include "device/keyboard_link.h"
#include "emu/emulated_keyboard.h"
#include "model/text_lookup.h"
#include "storage/user_data_files.h"
#include "support/recording_view.h"
#include "support/scratch_dir.h"

namespace keysmith::test {

// The commands sent to the keyboard, one string per frame: "1" and "2" for the bracket, "3" for a
// device-state read, "4:<44 bytes hex>", "5@offset", "6@offset:<hex>", "17@offset:<hex>".
inline std::string DescribeFrame(const std::vector<std::uint8_t>& f) {
  if (f.size() < 8) return "?";
  const int code = f[3];
  const int length = f[4];
  const int offset = f[5] | (f[6] << 8);
  auto hex = [&](int n) {
    std::string s;
    char b[4];
    for (int i = 0; i < n && 8 + i < static_cast<int>(f.size()); ++i) {
      std::snprintf(b, sizeof b, "%02X", f[static_cast<std::size_t>(8 + i)]);
      s += b;
    }
    return s;
  };
  switch (code) {
    case 1: case 2: case 3: return std::to_string(code);
    case 4: return "4:" + hex(length);
    case 5: return "5@" + std::to_string(offset);
    default: return std::to_string(code) + "@" + std::to_string(offset) + ":" + hex(length);
  }
}

// The application core as the window sees it: the active profile goes through the program's own
// cached access (with an AppState of the test's own); everything else is recorded.
class FakeHost : public app::WindowHost {
 public:
  app::AppState appState;
  bool pending = false;
  bool applyLands = true;  // false: an apply that does not land leaves the changes pending
  int flip = 0;
  std::vector<std::string> calls;
  std::array<bool, 9> gKeys{};

  int GetActiveProfile() override { return app::GetActiveProfile(appState); }
  void SetActiveProfile(int index) override {
    calls.push_back("set-active " + std::to_string(index));
    app::SetActiveProfile(appState, index);
  }
  bool PendingChanges() override { return pending; }
  void SetPendingChanges(bool p) override {
    pending = p;
    calls.push_back(p ? "pending 1" : "pending 0");
  }
  void Apply() override {
    calls.push_back("apply");
    if (applyLands) pending = false;
  }
  void ReloadEditingCopy() override { calls.push_back("reload"); }
  void LoadWorkingProfile() override { calls.push_back("load-working"); }
  void ClearProfileAssignments() override {
    calls.push_back("clear-assignments");
    pending = true;
  }
  void ProfileManagerFollows(int index) override {
    calls.push_back("manager " + std::to_string(index));
  }
  void RefreshProfileCaption() override { calls.push_back("caption"); }
  void RedrawKeyAssignments() override { calls.push_back("redraw"); }
  bool GKeyAssigned(int j) override { return gKeys[static_cast<std::size_t>(j)]; }
  int ReadFlip() override { return flip; }
  void WriteFlip(int f) override { flip = f; }
  void Shutdown() override { calls.push_back("shutdown"); }
  void OpenProfileManager() override { calls.push_back("profile-manager"); }
  void RunBackupCommand(int command) override {
    calls.push_back("backup " + std::to_string(command));
  }
  void Tell(std::string_view textKey) override { calls.push_back("tell " + std::string(textKey)); }
  void ShowActiveProfile() override { calls.push_back("show-active"); }
  bool Called(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
};

class WindowTest : public ::testing::Test {
 protected:
  WindowTest()
      : files(platform::UserPaths{dir.path(), dir.path()}, dir / "UserDengColor_3.userd"),
        window(view, texts, files, host) {
    testing::ScratchDir::Write(dir / "UserDengColor_3.userd", kTemplate);
  }

  // The shipped template's part the tests rely on: slot 1 is named "Template".
  static constexpr std::string_view kTemplate = "[MODENAME]\n1=Template\n";

  std::string ColourFileText(int profile) {
    return testing::ScratchDir::Read(files.ColourFile(profile));
  }

  void SetUp() override {
    keyboard.Register();
    ASSERT_TRUE(device::ConnectKeyboardLink().has_value());
    keyboard.SetRecording(true);
  }

  void TearDown() override {
    device::DisconnectKeyboardLink();
    keyboard.Unregister();
  }

  // Offered effects (bytes 12.. of the device state) and the active profile of the keyboard.
  void Offer(std::vector<std::uint8_t> ids) {
    keyboard.WithFirmware([&](emu::Firmware& f) { f.SetOfferedEffects(ids); });
  }
  void SetKeyboardProfile(std::uint8_t p) {
    keyboard.WithFirmware([&](emu::Firmware& f) { f.SetActiveProfile(p); });
  }
  void SetParameters(int profile, std::size_t field, std::vector<std::uint8_t> bytes) {
    keyboard.WithFirmware([&](emu::Firmware& f) {
      auto area = f.parameters();
      std::copy(bytes.begin(), bytes.end(),
                area.begin() + static_cast<std::ptrdiff_t>(profile * 42 + field));
    });
  }
  std::uint8_t Parameter(int profile, std::size_t field) {
    std::uint8_t v = 0;
    keyboard.WithFirmware([&](emu::Firmware& f) { v = f.parameters()[profile * 42 + field]; });
    return v;
  }
  std::uint8_t ActiveProfileOnKeyboard() {
    std::uint8_t v = 0;
    keyboard.WithFirmware([&](emu::Firmware& f) { v = f.activeProfile(); });
    return v;
  }

  // The frames sent since the last call.
  std::vector<std::string> Sent() {
    std::vector<std::string> out;
    for (const auto& r : keyboard.recorded()) {
      if (r.out && r.where == emu::EmuInterface::command) out.push_back(DescribeFrame(r.bytes));
    }
    keyboard.ClearRecorded();
    return out;
  }

  // Reads the keyboard into the window as the keyboard-found notification does, for profile p,
  // then forgets the frames and view calls this made.
  void Connect(int profile = 0) {
    SetKeyboardProfile(static_cast<std::uint8_t>(profile));
    window.OnProfileChanged();
    Sent();
    view.ClearLog();
    host.calls.clear();
  }

  emu::EmulatedKeyboard keyboard;
  RecordingView view;
  model::MapTextLookup texts;
  testing::ScratchDir dir;
  storage::UserDataFiles files;
  FakeHost host;
  app::MainWindow window;
};

using Frames = std::vector<std::string>;

}  // namespace keysmith::test
