#pragma once
// HID interfaces of the Linux kernel's hidraw driver.
//
// Paths handed out look like "/dev/hidraw3?vid_0c45&pid_7672", and "/dev/hidraw3?vid_0c45&pid_7672
// &col02" (without the break) when the interface has several top-level collections: Windows lists
// one path per top-level collection, hidraw has one node per interface, so the collection rides
// in the path. The "vid_"/"pid_" part lets a path's text be matched before anything is opened,
// and an open checks it against the node so that a node number taken over by another device since
// the listing is not mistaken for the one listed.
//
// open() accepts only that form (the "?..." part may be left out) and builds the node's file name
// itself from the number, so a path from elsewhere can never make it open any other file.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/hid_backend.h"

namespace keysmith::platform {

struct HidrawPath {
  unsigned node = 0;                    // N of /dev/hidrawN
  std::optional<HidIdentity> ids;       // from "vid_XXXX&pid_XXXX", when present
  unsigned collection = 1;              // from "&colNN", 1 when absent
};

// Parses a path of the form above under `devDir`; nothing for any other text.
std::optional<HidrawPath> ParseHidrawPath(std::string_view path, std::string_view devDir = "/dev");
std::string MakeHidrawPath(std::string_view devDir, unsigned node, uint16_t vendorId,
                           uint16_t productId, unsigned collection, unsigned collectionCount);
// Vendor and product id from the HID_ID line of a HID device's uevent file.
std::optional<HidIdentity> IdentityFromUevent(std::string_view uevent);

class HidrawBackend : public HidBackend {
 public:
  using EventOpener = std::function<std::unique_ptr<HidEventSource>()>;
  // The directories are parameters so that tests can lay out a fake sysfs and /dev, and the
  // events so that they can stand in for udev's.
  explicit HidrawBackend(std::string sysClassDir = "/sys/class/hidraw", std::string devDir = "/dev",
                         EventOpener openEvents = {});

  void listPaths(std::vector<std::string>& out) override;
  bool claims(std::string_view path) const override;
  // Reading and/or writing opens the node non-blocking. With neither, no file descriptor is kept:
  // identity and report descriptor come from sysfs, which is also how presence is tested.
  // shareReadOnly has no counterpart on Linux and is ignored.
  std::unique_ptr<HidChannel> open(std::string_view path, bool forRead, bool forWrite,
                                   bool shareReadOnly) override;
  // udev's events, or inotify's on the /dev folder where udev does not run.
  std::unique_ptr<HidEventSource> OpenEvents() override;

 private:
  std::string sysClassDir_;
  std::string devDir_;
  EventOpener openEvents_;
};

}  // namespace keysmith::platform
