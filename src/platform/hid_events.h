#pragma once
// What tells the connection monitor that HID interfaces may have come or gone, so that it sleeps
// until then instead of looking ten times a second: the kernel's device events (a udev monitor on
// the hidraw subsystem, or inotify on /dev where udev does not run) and this process's own changes
// (an emulated keyboard plugged in or out, a backend registered or taken away).

#include <memory>
#include <string>
#include <string_view>

namespace keysmith::platform {

// One source of such events: a file descriptor that becomes readable when something may have
// changed, and stays readable until Take() has read what waits.
class HidEventSource {
 public:
  virtual ~HidEventSource() = default;
  virtual int fd() const = 0;
  // Reads everything that waits, without blocking. True when any of it may concern a HID
  // interface; false when it was only about other devices.
  virtual bool Take() = 0;
  // What the events come from, as `keysmithctl devices` names it.
  virtual std::string_view kind() const = 0;
};

// Tells any number of listeners, each with a file descriptor of its own, that something changed.
// Safe from any thread; a listener may outlive the signal (it then never becomes readable again).
class ChangeSignal {
 public:
  ChangeSignal();
  ~ChangeSignal();
  ChangeSignal(const ChangeSignal&) = delete;
  ChangeSignal& operator=(const ChangeSignal&) = delete;

  void Raise();
  std::unique_ptr<HidEventSource> Listen(std::string kind);

  struct Listeners;  // shared with the listeners, which may outlive the signal

 private:
  std::shared_ptr<Listeners> listeners_;
};

// The udev daemon's events for hidraw nodes, sent once its rules have run (so a node is already
// readable for the user when its "add" comes). Null where udev does not run.
std::unique_ptr<HidEventSource> OpenUdevHidrawEvents();
// Nodes named hidraw* made, removed or given other permissions in `devDir`. Null when inotify
// cannot watch the folder.
std::unique_ptr<HidEventSource> OpenInotifyHidrawEvents(const std::string& devDir);
// udev's events when udev runs and `devDir` is the system's /dev, else inotify's on `devDir`;
// null when neither can be had (the caller then has to look by itself now and then).
std::unique_ptr<HidEventSource> OpenKernelHidrawEvents(const std::string& devDir);

}  // namespace keysmith::platform
