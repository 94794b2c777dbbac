#pragma once
// A notification area that records what the program shows in it: for the desktop tests and the
// benchmarks that drive the desktop without Qt.

#include <string>
#include <string_view>
#include <vector>

#include "app/window/tray_state.h"

namespace keysmith::test {

class RecordingTray : public app::TrayHost {
 public:
  void AddTrayIcon(int icon, std::string_view) override {
    added = true;
    shown = icon;
  }
  void SetTrayIcon(int icon) override { shown = icon; }
  void RemoveTrayIcon() override {
    added = false;
    ++removals;
  }
  void ShowTrayMessage(std::string_view, std::string_view text) override {
    messages.emplace_back(text);
  }
  bool added = false;
  std::vector<std::string> messages;  // the texts of the tray's messages
  int shown = 0;
  int removals = 0;
};

}  // namespace keysmith::test
