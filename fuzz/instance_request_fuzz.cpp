// Request lines on the instance socket come from any program of the same user: whatever the line,
// the running instance answers, acts on nothing but the six requests it knows, and on each of
// those exactly once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/base/app_state.h"
#include "app/base/main_window_port.h"
#include "app/frame/single_instance.h"

using namespace keysmith;

namespace {

// A main window that only counts what it is asked to do.
class CountingWindow final : public app::MainWindowPort {
 public:
  int calls = 0;
  void SendProfileChanged() override { ++calls; }
  void SendDeviceLost() override { ++calls; }
  void PostOpen() override { ++calls; }
  void SendOpen() override { ++calls; }
  void SendKill() override { ++calls; }
  void HideWindow() override { ++calls; }
  void StartTimer(int, uint32_t) override { ++calls; }
  void StopTimer(int) override { ++calls; }
  void ShowBusyIndicator(bool) override { ++calls; }
  void ShowTrayIcon(int) override { ++calls; }
  void ShowIndicatorIcon() override { ++calls; }
  void RestoreTrayIcon() override { ++calls; }
  void ShowMessageBox(std::string_view) override { ++calls; }
  void PostApply() override { ++calls; }
  void PostRedrawGKeys() override { ++calls; }
  void PostCommand(int) override { ++calls; }
  void PostActiveProfileChanged() override { ++calls; }
};

bool Known(std::string_view line) {
  return line == "OPEN" || line == "KILL" || line == "APPLY" || line == "DEL" || line == "PROFILE" ||
         line == "COMMAND " + std::to_string(app::kCommandUpdateDialog);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static app::AppState state;
  static CountingWindow window;
  static app::SingleInstance instance(state, "");  // no folder: it never listens or locks
  state.mainWindow = &window;
  window.calls = 0;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::string reply = instance.Handle(line);
  if (reply == "OK") {
    if (window.calls != 1 || !Known(line)) std::abort();
  } else if (reply != "UNKNOWN" || window.calls != 0 || Known(line)) {
    std::abort();
  }
  return 0;
}
