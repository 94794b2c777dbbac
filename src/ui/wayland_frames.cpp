/*
 * Finds out whether the Wayland compositor draws window frames, using a short-lived connection of
 * its own before Qt starts. It lists the compositor's globals, creates an unmapped toplevel with a
 * decoration object and reads the mode sent back. Listener callbacks record what arrives in a
 * Probe, and the waiting code watches its flags. One deadline covers the whole exchange.
 */
#include "ui/wayland_frames.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace keysmith::ui {

namespace {

using Clock = std::chrono::steady_clock;

// Filled in by the listeners during dispatch. A null pointer means the global was not announced,
// and mode counts only once decorationConfigured is true.
struct Probe {
  wl_compositor* compositor = nullptr;
  xdg_wm_base* shell = nullptr;
  zxdg_decoration_manager_v1* decorations = nullptr;
  bool synced = false;
  bool surfaceConfigured = false;
  bool decorationConfigured = false;
  std::uint32_t mode = 0;
};

// Called once for each global the compositor announces. The null checks keep the first of each
// kind, so a repeated announcement cannot overwrite, and so leak, a proxy already bound.
void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t /*version*/) {
  auto* probe = static_cast<Probe*>(data);
  // Version 1 of each is all the probe uses.
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !probe->compositor) {
    probe->compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !probe->shell) {
    probe->shell =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0 &&
             !probe->decorations) {
    probe->decorations = static_cast<zxdg_decoration_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1));
  }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
// libwayland keeps the pointer to a listener instead of copying it, so these tables are static and
// outlive the proxies.
const wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

void OnSyncDone(void* data, wl_callback*, std::uint32_t) { static_cast<Probe*>(data)->synced = true; }
const wl_callback_listener kSyncListener{OnSyncDone};

// A compositor that pings and gets no pong may call the client unresponsive.
void OnPing(void*, xdg_wm_base* shell, std::uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShellListener{OnPing};

// xdg-shell requires the configure to be acknowledged with its serial. It closes a configure
// sequence, which is why the probe waits for this event and not for the decoration's.
void OnSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  static_cast<Probe*>(data)->surfaceConfigured = true;
}
const xdg_surface_listener kSurfaceListener{OnSurfaceConfigure};

// The size and the close request do not matter to a window that is never mapped, but the handlers
// must exist: libwayland aborts when an event arrives for a null entry.
void OnToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void OnToplevelClose(void*, xdg_toplevel*) {}
// Bound at version 1: the later events (bounds, capabilities) never come.
const xdg_toplevel_listener kToplevelListener{OnToplevelConfigure, OnToplevelClose, nullptr,
                                              nullptr};

void OnDecorationConfigure(void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
  auto* probe = static_cast<Probe*>(data);
  probe->decorationConfigured = true;
  probe->mode = mode;
}
const zxdg_toplevel_decoration_v1_listener kDecorationListener{OnDecorationConfigure};

// Reads and dispatches events until `done` holds; false when the deadline passes first or the
// connection breaks. A compositor that hangs must not hang the program's start with it.
bool DispatchUntil(wl_display* display, const bool& done, Clock::time_point deadline) {
  // `done` refers to a Probe flag that a listener sets during one of the dispatch calls below, so
  // it has to stay a reference.
  while (!done) {
    // Fails while events are still queued. They are dispatched first, since they may already set
    // `done`, and waiting on the socket would overlook them.
    if (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) return false;
      continue;
    }
    // EAGAIN only means that the socket's buffer is full, and the next pass flushes again. From
    // here on, every exit has to cancel the announced read or carry it out.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      return false;
    }
    // Rounded up so that the last fraction is still waited for: 0.4 ms left gives a poll of 1 ms,
    // where truncation would give 0 and end the wait early.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd fd{wl_display_get_fd(display), POLLIN, 0};
    const int ready = left > 0 ? poll(&fd, 1, static_cast<int>(left)) : 0;
    if (ready <= 0) {
      wl_display_cancel_read(display);
      // A signal only restarts the loop; the time left is worked out again from the deadline, so
      // signals cannot lengthen the wait.
      if (ready < 0 && errno == EINTR) continue;
      return false;
    }
    if (wl_display_read_events(display) < 0) return false;
    if (wl_display_dispatch_pending(display) < 0) return false;
  }
  return true;
}

// The compositor handles requests in order, so the sync's done event arrives after the globals
// asked for earlier. Once this returns true, a pointer still null in the probe means that global
// is absent.
bool Roundtrip(wl_display* display, Probe& probe, Clock::time_point deadline) {
  probe.synced = false;
  wl_callback* sync = wl_display_sync(display);
  wl_callback_add_listener(sync, &kSyncListener, &probe);
  const bool done = DispatchUntil(display, probe.synced, deadline);
  // Destroyed after a timeout too, so that a late event cannot reach the probe.
  wl_callback_destroy(sync);
  return done;
}

}  // namespace

const char* CompositorFramesName(CompositorFrames frames) {
  switch (frames) {
    case CompositorFrames::notAsked: return "not asked";
    case CompositorFrames::noCompositor: return "no compositor";
    case CompositorFrames::notOffered: return "not offered";
    case CompositorFrames::serverSide: return "server side";
    case CompositorFrames::clientSide: return "client side";
    case CompositorFrames::noAnswer: return "no answer";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

// An empty variable counts as unset. QT_QPA_PLATFORM outranks WAYLAND_DISPLAY: "wayland-egl" gives
// true and "xcb" false even inside a Wayland session, and WAYLAND_DISPLAY decides only when no
// platform is named.
bool ShouldAskAboutFrames(const std::function<const char*(const char*)>& getenv) {
  const auto set = [&](const char* name) {
    const char* value = getenv(name);
    return value != nullptr && *value != '\0';
  };
  if (set("QT_WAYLAND_DISABLE_WINDOWDECORATION") || set("WAYLAND_SOCKET")) return false;
  if (set("QT_QPA_PLATFORM")) {
    return std::string_view(getenv("QT_QPA_PLATFORM")).starts_with("wayland");
  }
  return set("WAYLAND_DISPLAY");
}

// The caller keeps ownership of `display`. The proxies live on its default queue, so other events
// pending there are dispatched as well.
CompositorFrames AskCompositorFrames(wl_display* display, const std::string& appId,
                                     std::chrono::milliseconds timeout) {
  // Shared by both waits: if listing the globals takes 200 of 300 ms, 100 ms remain for the
  // configure.
  const auto deadline = Clock::now() + timeout;
  Probe probe;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &probe);
  CompositorFrames result = CompositorFrames::noAnswer;
  const bool listed = Roundtrip(display, probe, deadline);
  // Only a completed listing proves that the protocol is absent; after a timeout the result stays
  // noAnswer.
  if (listed && !probe.decorations) {
    result = CompositorFrames::notOffered;
  } else if (listed && probe.compositor && probe.shell) {
    xdg_wm_base_add_listener(probe.shell, &kShellListener, &probe);
    wl_surface* surface = wl_compositor_create_surface(probe.compositor);
    xdg_surface* shellSurface = xdg_wm_base_get_xdg_surface(probe.shell, surface);
    xdg_surface_add_listener(shellSurface, &kSurfaceListener, &probe);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(shellSurface);
    xdg_toplevel_add_listener(toplevel, &kToplevelListener, &probe);
    // The app id Qt gives the program's windows: a compositor's window rules may decide by it.
    xdg_toplevel_set_app_id(toplevel, appId.c_str());
    zxdg_toplevel_decoration_v1* decoration =
        zxdg_decoration_manager_v1_get_toplevel_decoration(probe.decorations, toplevel);
    zxdg_toplevel_decoration_v1_add_listener(decoration, &kDecorationListener, &probe);
    // What Qt asks for a window with a frame: nothing, the compositor chooses.
    zxdg_toplevel_decoration_v1_unset_mode(decoration);
    // The first commit, without a buffer, asks for the configure sequence; the window is
    // never mapped.
    wl_surface_commit(surface);
    // The decoration's configure belongs to the sequence that the surface's configure ends, so its
    // flag is already set if the compositor sent one. If it sent none, the result stays noAnswer.
    if (DispatchUntil(display, probe.surfaceConfigured, deadline) && probe.decorationConfigured) {
      result = probe.mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE
                   ? CompositorFrames::serverSide
                   : CompositorFrames::clientSide;
    }
    // The protocol wants the decoration gone before its toplevel.
    zxdg_toplevel_decoration_v1_destroy(decoration);
    xdg_toplevel_destroy(toplevel);
    xdg_surface_destroy(shellSurface);
    wl_surface_destroy(surface);
  }
  // The globals go after the objects made from them; xdg-shell forbids destroying xdg_wm_base
  // while its surfaces exist.
  if (probe.decorations) zxdg_decoration_manager_v1_destroy(probe.decorations);
  if (probe.shell) xdg_wm_base_destroy(probe.shell);
  if (probe.compositor) wl_compositor_destroy(probe.compositor);
  wl_registry_destroy(registry);
  // Destroy requests are only buffered until a flush, and the caller may keep the connection open.
  wl_display_flush(display);
  return result;
}

// Has to run before Qt reads the environment, and before other threads start, as setenv can race
// with their getenv.
CompositorFrames SkipClientFramesWhereTheCompositorDrawsThem(const std::string& appId) {
  if (!ShouldAskAboutFrames(std::getenv)) return CompositorFrames::notAsked;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return CompositorFrames::noCompositor;
  const CompositorFrames frames =
      AskCompositorFrames(display, appId, std::chrono::milliseconds(300));
  wl_display_disconnect(display);
  if (frames == CompositorFrames::serverSide) {
    setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 0);
  }
  return frames;
}

}  // namespace keysmith::ui
