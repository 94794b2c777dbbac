// The window in front on X11: the window manager names it in the root window's
// _NET_ACTIVE_WINDOW property, so a property-change subscription on the root window tells us of
// every change, and one on the active window tells us when its title changes. The thread sleeps
// in poll() on the connection and a stop event in between.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/focus_source.h"

namespace keysmith::platform {

namespace {

// The request asks the server to create the atom if it does not exist yet, so XCB_ATOM_NONE comes
// back only when the request itself fails.
xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

// A property's bytes (at most 64 KiB: titles and class names are short).
std::string Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                     xcb_atom_t type) {
  // The length 16384 counts 4-byte units, which gives the 64 KiB. A missing property, or one of
  // another type than asked for, arrives as a reply without bytes and so reads as an empty string,
  // as a failed request does.
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, property, type, 0, 16384), nullptr);
  if (!reply) return {};
  std::string out(static_cast<const char*>(xcb_get_property_value(reply)),
                  static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  std::free(reply);
  return out;
}

// Reads the first 32-bit item of a property; the server delivers such items in the client's byte
// order, so a plain copy is enough. Fewer than 4 bytes give 0, which the callers take as no window
// or no process id.
std::uint32_t Cardinal(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                       xcb_atom_t type) {
  const std::string bytes = Property(c, window, property, type);
  if (bytes.size() < 4) return 0;
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data(), 4);
  return value;
}

class X11FocusSource final : public FocusSource {
 public:
  X11FocusSource(xcb_connection_t* c, xcb_window_t root, FocusCallback callback)
      : c_(c), root_(root), callback_(std::move(callback)) {
    activeAtom_ = Intern(c_, "_NET_ACTIVE_WINDOW");
    nameAtom_ = Intern(c_, "_NET_WM_NAME");
    utf8Atom_ = Intern(c_, "UTF8_STRING");
    pidAtom_ = Intern(c_, "_NET_WM_PID");
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Subscribes before Follow() reads the property for the first time, so a change after that
    // read still raises an event.
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
    stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The first report is made here, on the constructing thread, before the watcher thread exists.
    // Later calls of Follow() come from that thread alone, so the fields it changes need no lock.
    Follow();
    thread_ = std::thread([this] { Run(); });
  }

  ~X11FocusSource() override {
    const std::uint64_t one = 1;
    // Makes the event descriptor readable, which ends the endless poll() in Run(). The descriptor
    // and the connection may go only after the join, because the thread uses both until then.
    if (stop_ >= 0) (void)!write(stop_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    if (stop_ >= 0) close(stop_);
    xcb_disconnect(c_);
  }

  std::string name() const override { return "X11"; }
  bool usable() const { return activeAtom_ != XCB_ATOM_NONE && stop_ >= 0; }

 private:
  void Run() {
    pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {stop_, POLLIN, 0}};
    for (;;) {
      // A failed poll, for example one interrupted by a signal, leaves no results worth reading,
      // so it is tried again.
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
      bool changed = false;
      // One wake-up can bring many events. All are drained and freed first, and together they
      // cause at most one Follow().
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        // The top bit of response_type marks events sent by another client, so it is masked off
        // before the comparison.
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
          const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event);
          if ((p->window == root_ && p->atom == activeAtom_) ||
              (p->window == active_ && (p->atom == nameAtom_ || p->atom == XCB_ATOM_WM_NAME))) {
            changed = true;
          }
        }
        std::free(event);
      }
      // Without this exit a broken connection would keep poll() returning at once and the loop
      // would spin.
      if (xcb_connection_has_error(c_)) return;  // the X server went away
      if (changed) Follow();
    }
  }

  // Reads the active window and reports it when it or its title changed.
  void Follow() {
    const xcb_window_t active = Cardinal(c_, root_, activeAtom_, XCB_ATOM_ANY);
    if (active != active_) {
      // Title changes are watched on the active window only.
      const std::uint32_t none = 0;
      const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
      if (active_ != XCB_WINDOW_NONE) {
        // The old window may already be gone. The error for this unchecked request then arrives in
        // Run() as an event of type 0, which is freed and ignored.
        xcb_change_window_attributes(c_, active_, XCB_CW_EVENT_MASK, &none);
      }
      if (active != XCB_WINDOW_NONE) {
        xcb_change_window_attributes(c_, active, XCB_CW_EVENT_MASK, &mask);
      }
      active_ = active;
    }
    if (active == XCB_WINDOW_NONE) return;  // nothing in front (the desktop): keep the profile
    FocusedWindow window;
    // WM_CLASS: instance NUL class NUL.
    const std::string wmClass = Property(c_, active, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    // For "web" NUL "Browser" NUL, instance becomes "web" and appId "Browser". Without a NUL the
    // whole text is the instance and appId stays empty.
    const std::size_t nul = wmClass.find('\0');
    window.instance = wmClass.substr(0, nul);
    if (nul != std::string::npos) {
      std::string cls = wmClass.substr(nul + 1);
      if (const std::size_t end = cls.find('\0'); end != std::string::npos) cls.resize(end);
      window.appId = cls;
    }
    window.title = Property(c_, active, nameAtom_, utf8Atom_);
    // Older programs set only WM_NAME. It is asked for as STRING, so a title stored under another
    // type stays empty.
    if (window.title.empty()) window.title = Property(c_, active, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    if (const std::uint32_t pid = Cardinal(c_, active, pidAtom_, XCB_ATOM_CARDINAL)) {
      window.exe = ExecutableOfProcess(static_cast<long>(pid));
    }
    xcb_flush(c_);
    // Going from a window to the desktop and back to the same window and title reports nothing
    // new, as last_ survives the early return above. The reported_ flag lets the first window
    // through even if it equals an empty FocusedWindow.
    if (reported_ && window == last_) return;
    reported_ = true;
    last_ = window;
    callback_(window);
  }

  xcb_connection_t* c_;
  xcb_window_t root_;
  FocusCallback callback_;
  xcb_atom_t activeAtom_ = XCB_ATOM_NONE;
  xcb_atom_t nameAtom_ = XCB_ATOM_NONE;
  xcb_atom_t utf8Atom_ = XCB_ATOM_NONE;
  xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
  xcb_window_t active_ = XCB_WINDOW_NONE;
  FocusedWindow last_;
  bool reported_ = false;
  int stop_ = -1;
  std::thread thread_;
};

}  // namespace

std::string ExecutableOfProcess(long pid) {
  if (pid <= 0) return {};
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  char buffer[4096];
  // readlink() adds no terminator and cuts long paths silently, so a result that fills the buffer
  // counts as a failure. A process that has ended or may not be inspected also gives an empty
  // string.
  const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

// Returns null when there is no display, connection or screen to watch. The callback can already
// run before this function returns, because the constructor reports the current window.
std::unique_ptr<FocusSource> OpenX11FocusSource(FocusCallback callback) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return nullptr;
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(display, &screenNumber);
  // xcb_connect() returns a connection object even when it fails, so the error has to be asked
  // for, and the failed object still has to be released.
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Steps to the screen that the display name selects: ":0.1" gives screenNumber 1 and one step.
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    return nullptr;
  }
  // The source owns the connection from here on and disconnects it in its destructor.
  auto source = std::make_unique<X11FocusSource>(c, it.data->root, std::move(callback));
  if (!source->usable()) return nullptr;
  return source;
}

}  // namespace keysmith::platform
