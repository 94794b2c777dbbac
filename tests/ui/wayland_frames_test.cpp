// The question about window frames, asked of a small compositor of the test's own (libwayland's
// server side on a thread, over a socket pair): what each answer makes of it, and that the test
// window is never shown.
#include "ui/wayland_frames.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-server.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "xdg-decoration-unstable-v1-server-protocol.h"
#include "xdg-shell-server-protocol.h"

namespace keysmith::ui {
namespace {

using namespace std::chrono_literals;

// Script and record of one run. The test fills in the first two fields before the compositor
// starts, the request handlers write the rest on the compositor's thread, and the test reads them
// only after that thread has been joined, so the plain fields need no lock.
struct FakeCompositor {
  // What the compositor is like.
  bool offersDecorations = true;
  std::optional<std::uint32_t> answer;  // the decoration mode it configures; none: it never does
  // What it saw.
  std::string appId;
  bool modeUnset = false;
  bool bufferAttached = false;
  // Protocol order wants the decoration object destroyed before its toplevel; ToplevelGone takes
  // the reading at the moment the toplevel goes.
  bool decorationGoneBeforeToplevel = false;

  // Live objects of the one window the fake can follow. They are null until the client creates
  // them and again once their destructors have run; libwayland owns the resources.
  wl_resource* toplevel = nullptr;
  wl_resource* shellSurface = nullptr;
  wl_resource* decoration = nullptr;
};

// Works for every resource here because Bind stores the fake as user data and each creating
// handler passes it on to the new resource.
FakeCompositor& Of(wl_resource* resource) {
  return *static_cast<FakeCompositor*>(wl_resource_get_user_data(resource));
}
void Destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// Plays the compositor's side of the first configure: a commit on a surface with a shell role is
// answered at once. Without an answer to give, or for a surface that has no such role, it stays
// silent, which is how the noAnswer case comes about.
void Commit(wl_client*, wl_resource* surface) {
  FakeCompositor& fake = Of(surface);
  if (!fake.answer || fake.shellSurface == nullptr) return;
  // The decoration mode goes out before the xdg_surface configure, since that event closes the
  // group and tells the client to apply what came before it. With no decoration object only the
  // window's own configure is sent.
  if (fake.decoration) zxdg_toplevel_decoration_v1_send_configure(fake.decoration, *fake.answer);
  wl_array states;
  wl_array_init(&states);
  // A size of 0 by 0 leaves the size to the client, and the empty array means no state such as
  // maximised or activated.
  xdg_toplevel_send_configure(fake.toplevel, 0, 0, &states);
  wl_array_release(&states);
  xdg_surface_send_configure(fake.shellSurface, 1);
}
void Attach(wl_client*, wl_resource* surface, wl_resource*, std::int32_t, std::int32_t) {
  Of(surface).bufferAttached = true;
}
// Requests not filled in stay null, and libwayland aborts the process when a client sends one. A
// new request made by the code under test therefore needs a handler here, even an empty one.
const struct wl_surface_interface kSurface = [] {
  struct wl_surface_interface surface{};
  surface.destroy = Destroy;
  surface.attach = Attach;
  surface.commit = Commit;
  return surface;
}();

void CreateSurface(wl_client* client, wl_resource* compositor, std::uint32_t id) {
  wl_resource* surface = wl_resource_create(client, &wl_surface_interface, 1, id);
  wl_resource_set_implementation(surface, &kSurface, &Of(compositor), nullptr);
}
const struct wl_compositor_interface kCompositor{CreateSurface, nullptr};

void SetAppId(wl_client*, wl_resource* toplevel, const char* appId) { Of(toplevel).appId = appId; }
// Resource destructor, so it runs for a destroy request and also when a disconnect sweeps up what
// is left. A decoration that was never created counts as gone too, which is why the test looks at
// the flag only where decorations are offered.
void ToplevelGone(wl_resource* toplevel) {
  FakeCompositor& fake = Of(toplevel);
  fake.decorationGoneBeforeToplevel = fake.decoration == nullptr;
  fake.toplevel = nullptr;
}
const struct xdg_toplevel_interface kToplevel = [] {
  struct xdg_toplevel_interface toplevel{};
  toplevel.destroy = Destroy;
  toplevel.set_app_id = SetAppId;
  return toplevel;
}();

void GetToplevel(wl_client* client, wl_resource* shellSurface, std::uint32_t id) {
  FakeCompositor& fake = Of(shellSurface);
  fake.toplevel = wl_resource_create(client, &xdg_toplevel_interface, 1, id);
  wl_resource_set_implementation(fake.toplevel, &kToplevel, &fake, ToplevelGone);
}
// Nothing to record, but the entry must exist because the client acknowledges configures.
void AckConfigure(wl_client*, wl_resource*, std::uint32_t) {}
void ShellSurfaceGone(wl_resource* shellSurface) { Of(shellSurface).shellSurface = nullptr; }
const struct xdg_surface_interface kShellSurface = [] {
  struct xdg_surface_interface shellSurface{};
  shellSurface.destroy = Destroy;
  shellSurface.get_toplevel = GetToplevel;
  shellSurface.ack_configure = AckConfigure;
  return shellSurface;
}();

void GetShellSurface(wl_client* client, wl_resource* shell, std::uint32_t id, wl_resource*) {
  FakeCompositor& fake = Of(shell);
  fake.shellSurface = wl_resource_create(client, &xdg_surface_interface, 1, id);
  wl_resource_set_implementation(fake.shellSurface, &kShellSurface, &fake, ShellSurfaceGone);
}
const struct xdg_wm_base_interface kShell = [] {
  struct xdg_wm_base_interface shell{};
  shell.destroy = Destroy;
  shell.get_xdg_surface = GetShellSurface;
  return shell;
}();

// Unsetting the mode leaves the choice to the compositor instead of requesting one side.
void UnsetMode(wl_client*, wl_resource* decoration) { Of(decoration).modeUnset = true; }
void DecorationGone(wl_resource* decoration) { Of(decoration).decoration = nullptr; }
const struct zxdg_toplevel_decoration_v1_interface kDecoration = [] {
  struct zxdg_toplevel_decoration_v1_interface decoration{};
  decoration.destroy = Destroy;
  decoration.unset_mode = UnsetMode;
  return decoration;
}();

void GetDecoration(wl_client* client, wl_resource* manager, std::uint32_t id, wl_resource*) {
  FakeCompositor& fake = Of(manager);
  fake.decoration = wl_resource_create(client, &zxdg_toplevel_decoration_v1_interface, 1, id);
  wl_resource_set_implementation(fake.decoration, &kDecoration, &fake, DecorationGone);
}
const struct zxdg_decoration_manager_v1_interface kDecorationManager{Destroy, GetDecoration};

// The callback of wl_global_create gets only one data pointer, which the fake takes up, so the
// interface and its request table are fixed as template arguments instead.
template <const wl_interface* Interface, auto* Implementation>
void Bind(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
  wl_resource* resource = wl_resource_create(client, Interface, static_cast<int>(version), id);
  wl_resource_set_implementation(resource, Implementation, data, nullptr);
}

// Serves one client on `fd` until it disconnects, on a thread of its own.
class CompositorThread {
 public:
  // Globals, client and listener are all set up before the thread starts, so the display is never
  // used from two threads at once. The fake must outlive this object, and the client takes over
  // `fd`.
  CompositorThread(FakeCompositor& fake, int fd) : display_(wl_display_create()) {
    wl_global_create(display_, &wl_compositor_interface, 1, &fake,
                     Bind<&wl_compositor_interface, &kCompositor>);
    wl_global_create(display_, &xdg_wm_base_interface, 1, &fake,
                     Bind<&xdg_wm_base_interface, &kShell>);
    if (fake.offersDecorations) {
      wl_global_create(display_, &zxdg_decoration_manager_v1_interface, 1, &fake,
                       Bind<&zxdg_decoration_manager_v1_interface, &kDecorationManager>);
    }
    wl_client* client = wl_client_create(display_, fd);
    // A plain C callback cannot capture `this`; the object is recovered from the address of its
    // gone_ member.
    gone_.notify = [](wl_listener* listener, void*) {
      CompositorThread* self = wl_container_of(listener, self, gone_);
      self->clientGone_ = true;
    };
    wl_client_add_destroy_listener(client, &gone_);
    thread_ = std::thread([this] {
      wl_event_loop* loop = wl_display_get_event_loop(display_);
      while (!clientGone_) {
        // Events queued by the handlers stay in the buffer until flushed, so each pass sends them
        // before waiting up to 20 ms for more requests.
        wl_display_flush_clients(display_);
        wl_event_loop_dispatch(loop, 20);
      }
    });
  }
  // Nothing tells the thread to stop: the join returns only after the client has hung up, so the
  // client must disconnect first. The display goes last because the loop uses it.
  ~CompositorThread() {
    thread_.join();
    wl_display_destroy(display_);
  }

 private:
  wl_display* display_;
  wl_listener gone_{};
  std::atomic<bool> clientGone_ = false;
  std::thread thread_;
};

// Runs one whole conversation and returns with the compositor's thread finished, so the caller may
// read the fake. A failed socketpair gives notAsked, which no case expects, and so fails the test.
CompositorFrames AskFake(FakeCompositor& fake) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return CompositorFrames::notAsked;
  CompositorFrames frames;
  {
    CompositorThread compositor(fake, fds[1]);
    wl_display* display = wl_display_connect_to_fd(fds[0]);
    frames = AskCompositorFrames(display, "keysmith", 300ms);
    // The compositor reads what is left before the hang-up only if asked to answer.
    wl_display_roundtrip(display);
    // Has to happen inside this block, or the compositor's destructor would wait forever.
    wl_display_disconnect(display);
  }
  return frames;
}

TEST(CompositorFrames, TheCompositorsAnswerDecides) {
  struct Case {
    bool offers;
    std::optional<std::uint32_t> answer;
    CompositorFrames expected;
  } cases[] = {
      {true, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE, CompositorFrames::serverSide},
      {true, ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE, CompositorFrames::clientSide},
      {false, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE, CompositorFrames::notOffered},
      {true, std::nullopt, CompositorFrames::noAnswer},
  };
  // In the third case the fake has a mode ready, but without the manager global no decoration
  // object can exist to carry it. The last case offers decorations and stays silent, and the
  // requests and the tidying up are checked there as well.
  for (const Case& c : cases) {
    FakeCompositor fake;
    fake.offersDecorations = c.offers;
    fake.answer = c.answer;
    SCOPED_TRACE(CompositorFramesName(c.expected));
    EXPECT_EQ(AskFake(fake), c.expected);
    EXPECT_FALSE(fake.bufferAttached) << "the test window must never be shown";
    if (c.offers) {
      // Asked as Qt asks for a framed window of this program, and tidied up in protocol order.
      EXPECT_EQ(fake.appId, "keysmith");
      EXPECT_TRUE(fake.modeUnset);
      EXPECT_TRUE(fake.decorationGoneBeforeToplevel);
    }
  }
}

TEST(CompositorFrames, AskedOnlyWhereQtWillRunOnWaylandAndNothingWasChosen) {
  using Env = std::map<std::string, std::string>;
  // A platform named in QT_QPA_PLATFORM outweighs the display variable: "wayland" asks with no
  // WAYLAND_DISPLAY set, while "xcb" does not ask although one is.
  struct Case {
    Env env;
    bool ask;
  } cases[] = {
      {{}, false},
      {{{"DISPLAY", ":0"}}, false},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {{{"WAYLAND_DISPLAY", ""}}, false},
      {{{"QT_QPA_PLATFORM", "wayland"}}, true},
      {{{"QT_QPA_PLATFORM", "wayland-egl"}, {"WAYLAND_DISPLAY", "w"}}, true},
      {{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "w"}}, false},
      {{{"QT_QPA_PLATFORM", "offscreen"}, {"WAYLAND_DISPLAY", "w"}}, false},
      // The user's own choice stands, whichever it is.
      {{{"WAYLAND_DISPLAY", "w"}, {"QT_WAYLAND_DISABLE_WINDOWDECORATION", "0"}}, false},
      // A connection handed over by the parent is Qt's alone.
      {{{"WAYLAND_DISPLAY", "w"}, {"WAYLAND_SOCKET", "5"}}, false},
  };
  for (const Case& c : cases) {
    // Stands in for the real environment, so the result does not depend on the desktop the test
    // runs on. As with the C function, a missing name gives null, which differs from a variable
    // set to nothing.
    const auto getenv = [&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    std::string described;
    for (const auto& [name, value] : c.env) described += name + "=" + value + " ";
    EXPECT_EQ(ShouldAskAboutFrames(getenv), c.ask) << described;
  }
}

}  // namespace
}  // namespace keysmith::ui
