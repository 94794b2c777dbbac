#include "platform/hid_events.h"

#include <libudev.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/abort_event.h"

namespace keysmith::platform {
namespace {

class SignalListener;

}  // namespace

struct ChangeSignal::Listeners {
  std::mutex mutex;
  std::vector<SignalListener*> all;
};

namespace {

// One listener of a ChangeSignal: an eventfd of its own, so that every listener hears every
// change.
class SignalListener final : public HidEventSource {
 public:
  SignalListener(std::shared_ptr<ChangeSignal::Listeners> listeners, std::string kind)
      : listeners_(std::move(listeners)), kind_(std::move(kind)) {
    std::lock_guard lock(listeners_->mutex);
    listeners_->all.push_back(this);
  }
  ~SignalListener() override {
    std::lock_guard lock(listeners_->mutex);
    std::erase(listeners_->all, this);
  }
  int fd() const override { return event_.fd(); }
  bool Take() override { return event_.Consume(); }
  std::string_view kind() const override { return kind_; }
  void Signal() { event_.Signal(); }

 private:
  std::shared_ptr<ChangeSignal::Listeners> listeners_;
  std::string kind_;
  AbortEvent event_;
};

class UdevEvents final : public HidEventSource {
 public:
  UdevEvents(udev* context, udev_monitor* monitor) : udev_(context), monitor_(monitor) {}
  ~UdevEvents() override {
    udev_monitor_unref(monitor_);
    udev_unref(udev_);
  }
  int fd() const override { return udev_monitor_get_fd(monitor_); }
  bool Take() override {
    // The monitor's socket does not block, and the kernel already filters by subsystem: every
    // device that comes is a hidraw node.
    bool any = false;
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
      udev_device_unref(device);
      any = true;
    }
    return any;
  }
  std::string_view kind() const override { return "udev"; }

 private:
  udev* udev_;
  udev_monitor* monitor_;
};

class InotifyEvents final : public HidEventSource {
 public:
  explicit InotifyEvents(int fd) : fd_(fd) {}
  ~InotifyEvents() override { ::close(fd_); }
  int fd() const override { return fd_; }
  bool Take() override {
    alignas(inotify_event) char buffer[4096];
    bool any = false;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return any;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        const std::string_view name(event->name, event->len == 0 ? 0 : ::strnlen(event->name, event->len));
        // Events were lost: anything may have changed.
        if ((event->mask & IN_Q_OVERFLOW) != 0 || name.substr(0, 6) == "hidraw") any = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
  std::string_view kind() const override { return "inotify"; }

 private:
  int fd_;
};

// udev's own test of whether its daemon runs (a socket it makes at start).
bool UdevRuns() { return ::access("/run/udev/control", F_OK) == 0; }

}  // namespace

ChangeSignal::ChangeSignal() : listeners_(std::make_shared<Listeners>()) {}
ChangeSignal::~ChangeSignal() = default;

void ChangeSignal::Raise() {
  std::lock_guard lock(listeners_->mutex);
  for (SignalListener* listener : listeners_->all) listener->Signal();
}

std::unique_ptr<HidEventSource> ChangeSignal::Listen(std::string kind) {
  return std::make_unique<SignalListener>(listeners_, std::move(kind));
}

std::unique_ptr<HidEventSource> OpenUdevHidrawEvents() {
  if (!UdevRuns()) return nullptr;
  udev* context = udev_new();
  if (context == nullptr) return nullptr;
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  if (monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0) {
    if (monitor != nullptr) udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  return std::make_unique<UdevEvents>(context, monitor);
}

std::unique_ptr<HidEventSource> OpenInotifyHidrawEvents(const std::string& devDir) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  // A node made or removed, and the permissions udev (or an administrator) gives it afterwards:
  // a node made without access for the user becomes usable only then.
  if (::inotify_add_watch(fd, devDir.c_str(),
                          IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR) < 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<InotifyEvents>(fd);
}

std::unique_ptr<HidEventSource> OpenKernelHidrawEvents(const std::string& devDir) {
  if (devDir == "/dev")
    if (auto udev = OpenUdevHidrawEvents()) return udev;
  return OpenInotifyHidrawEvents(devDir);
}

}  // namespace keysmith::platform
