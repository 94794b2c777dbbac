#pragma once
// Where the window in front comes from: one small interface, one implementation per kind of
// desktop (X11 through xcb, sway's IPC socket; KDE and GNOME call our D-Bus service instead). A
// source runs on a thread of its own and reports each change through its callback, on that
// thread; it learns of changes from events, never by polling.

#include <functional>
#include <memory>
#include <string>

namespace keysmith::platform {

struct FocusedWindow {
  std::string appId;     // Wayland app id, or the WM_CLASS class
  std::string instance;  // X11 WM_CLASS instance (empty on Wayland)
  std::string title;
  std::string exe;       // /proc/PID/exe, empty when unknown

  bool operator==(const FocusedWindow&) const = default;
};

using FocusCallback = std::function<void(const FocusedWindow&)>;

class FocusSource {
 public:
  virtual ~FocusSource() = default;
  // "X11", "sway", ... for the status line.
  virtual std::string name() const = 0;
};

// The executable of a process (/proc/PID/exe), empty when it cannot be read.
std::string ExecutableOfProcess(long pid);

// The X server of $DISPLAY, when it can be reached and its window manager announces the active
// window; nothing otherwise.
std::unique_ptr<FocusSource> OpenX11FocusSource(FocusCallback callback);
// The compositor behind $SWAYSOCK (sway, or another i3-IPC compositor); nothing when unset or it
// does not answer.
std::unique_ptr<FocusSource> OpenSwayFocusSource(FocusCallback callback);

}  // namespace keysmith::platform
