#pragma once
// The seam between HidDevice and the places HID interfaces come from: the Linux hidraw nodes and
// the emulated keyboard. HidDevice asks every registered backend for paths and opens a path with
// the backend that claims it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/abort_event.h"
#include "platform/hid_events.h"

namespace keysmith::platform {

inline constexpr int kInfiniteTimeout = -1;

enum class IoStatus { ok, timeout, aborted, failed };

struct IoResult {
  IoStatus status = IoStatus::failed;
  size_t bytes = 0;
};

struct HidIdentity {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t versionNumber = 0;
};

// One open HID interface. read() delivers one whole input report (report id first, as hidraw
// gives it); write() sends one whole output report (report id first). Both wait at most
// timeoutMs (kInfiniteTimeout: no limit) and return IoStatus::aborted as soon as `abort` is
// signalled (they consume the signal). Neither keeps a reference to the buffer after returning.
class HidChannel {
 public:
  virtual ~HidChannel() = default;
  virtual HidIdentity identity() const = 0;
  virtual std::vector<uint8_t> reportDescriptor() const = 0;
  virtual IoResult read(std::span<uint8_t> buffer, int timeoutMs, AbortEvent& abort) = 0;
  virtual IoResult write(std::span<const uint8_t> report, int timeoutMs, AbortEvent& abort) = 0;
  // Whether this very interface is still there. A path can vanish and come back between two
  // looks (a fast unplug and replug), and the node found under it then is another interface:
  // one opened before stays dead, and only the channel itself can tell.
  virtual bool alive() const { return true; }
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;
  // Appends the paths of the interfaces present now.
  virtual void listPaths(std::vector<std::string>& out) = 0;
  virtual bool claims(std::string_view path) const = 0;
  // Null when the path cannot be opened with the asked access.
  virtual std::unique_ptr<HidChannel> open(std::string_view path, bool forRead, bool forWrite,
                                           bool shareReadOnly) = 0;
  // Whether the interface is still there: an open without read or write access, closed at once.
  // The connection monitor asks this ten times a second, so a backend that can answer without
  // making a channel should.
  virtual bool present(std::string_view path) { return open(path, false, false, false) != nullptr; }
  // What tells when its interfaces come or go; null when nothing does, and whoever follows them
  // has to look now and then. Each call makes a source of its own.
  virtual std::unique_ptr<HidEventSource> OpenEvents() { return nullptr; }
};

// Process-wide list of backends. The hidraw backend is registered on first use unless
// KEYSMITH_NO_HIDRAW is set in the environment (tests set it so a developer's real keyboard never
// takes part).
void RegisterHidBackend(std::shared_ptr<HidBackend> backend);
void UnregisterHidBackend(const HidBackend* backend);
std::vector<std::shared_ptr<HidBackend>> HidBackends();
// Readable each time a backend is registered or taken away.
std::unique_ptr<HidEventSource> ListenToHidBackendChanges();

}  // namespace keysmith::platform
