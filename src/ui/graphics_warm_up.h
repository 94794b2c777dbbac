#pragma once

#include <thread>

namespace keysmith::ui {

// On Wayland, Qt readies its EGL buffer integration (loading the GL driver, a few hundred
// milliseconds with a software renderer) the first time any window is shown: before it looks at
// the frameless flag, it asks whether the integration draws decorations. The program needs no
// GL, but every first window pays for it. Qt lets that integration be readied from any thread,
// so when a window will show soon after the start, this readies it beside the building of the
// window instead of after it. Elsewhere (X11, offscreen) it does nothing: there the same
// question would load GLX for nothing. Construct it after the QApplication; it waits for its
// thread when destroyed.
class GraphicsWarmUp {
 public:
  explicit GraphicsWarmUp(bool windowShowsSoon);
  ~GraphicsWarmUp();
  GraphicsWarmUp(const GraphicsWarmUp&) = delete;
  GraphicsWarmUp& operator=(const GraphicsWarmUp&) = delete;

 private:
  std::thread thread_;
};

}  // namespace keysmith::ui
